/*
 * Gives window messages their numbers and decodes their two untyped parameters. A message waits in
 * the queue as a TMsg and reaches a window procedure as a TMessage; the handler wraps that in the
 * view matching its number. A view holds just a reference, so what it sets lands in the message
 * itself, where later handlers and the sender find it. The numbers fall into separate bands:
 * system messages from 0, private ones from WM_USER and WM_APP, the control library's from
 * CM_BASE, reflected notifications from CN_BASE, and registered ones from 0xC000.
 */
#pragma once
// Window messages with their classic numbers, the message record (TMessage) that window
// procedures receive, the queued record (TMsg), and typed views of the common messages.
//
// A typed view reads and writes the parameters of one TMessage under their classic names:
//
//   void TMyEdit::WMKeyDown(TMessage& m) {
//       TWMKey key(m);
//       if (key.CharCode() == VK_RETURN) key.SetCharCode(0);
//   }

#include <string>

#include "ui/core/wintypes.h"

namespace vcl {

// ---- window messages ----
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SYSCOLORCHANGE = 0x0015;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_WININICHANGE = 0x001A;
// Another name for the same number, so a switch cannot have a case for both.
constexpr UINT WM_SETTINGCHANGE = WM_WININICHANGE;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_FONTCHANGE = 0x001D;
constexpr UINT WM_TIMECHANGE = 0x001E;
constexpr UINT WM_CANCELMODE = 0x001F;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_CHILDACTIVATE = 0x0022;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_STYLECHANGING = 0x007C;
constexpr UINT WM_STYLECHANGED = 0x007D;
constexpr UINT WM_DISPLAYCHANGE = 0x007E;
constexpr UINT WM_GETICON = 0x007F;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_GETDLGCODE = 0x0087;
// The non-client mouse messages run in the same order as the client ones, 0x160 lower:
// WM_NCLBUTTONDOWN is 0x00A1 and WM_LBUTTONDOWN is 0x0201.
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_NCRBUTTONDOWN = 0x00A4;
constexpr UINT WM_NCRBUTTONUP = 0x00A5;
constexpr UINT WM_NCRBUTTONDBLCLK = 0x00A6;
constexpr UINT WM_NCMBUTTONDOWN = 0x00A7;
constexpr UINT WM_NCMBUTTONUP = 0x00A8;
constexpr UINT WM_NCMBUTTONDBLCLK = 0x00A9;
// WM_KEYFIRST and WM_KEYLAST bound the keyboard messages for range tests and queue filters.
// WM_KEYFIRST equals WM_KEYDOWN, so the two cannot be separate cases of one switch.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
// Each WM_SYS key message is its plain counterpart plus 4: WM_KEYUP 0x0101 becomes WM_SYSKEYUP
// 0x0105, and WM_CHAR 0x0102 becomes WM_SYSCHAR 0x0106.
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSDEADCHAR = 0x0107;
constexpr UINT WM_KEYLAST = 0x0108;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MENUCHAR = 0x0120;
constexpr UINT WM_ENTERIDLE = 0x0121;
// The seven colour messages are consecutive, 0x0132 to 0x0138, and each has a reflected CN_ twin
// below.
constexpr UINT WM_CTLCOLORMSGBOX = 0x0132;
constexpr UINT WM_CTLCOLOREDIT = 0x0133;
constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
constexpr UINT WM_CTLCOLORBTN = 0x0135;
constexpr UINT WM_CTLCOLORDLG = 0x0136;
constexpr UINT WM_CTLCOLORSCROLLBAR = 0x0137;
constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
// Bounds the client-area mouse messages together with WM_MOUSELAST. The range takes in the wheel,
// whose coordinates are on the screen and not in the client area, so code that handles the whole
// range must treat it apart.
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSELAST = 0x020A;
constexpr UINT WM_PARENTNOTIFY = 0x0210;
constexpr UINT WM_ENTERMENULOOP = 0x0211;
constexpr UINT WM_EXITMENULOOP = 0x0212;
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOVING = 0x0216;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT WM_PRINT = 0x0317;
constexpr UINT WM_PRINTCLIENT = 0x0318;
// Start of the numbers a window class may use for itself. Messages below this value can be added
// to CN_BASE without reaching the registered band: 0xBC00 + 0x03FF is 0xBFFF.
constexpr UINT WM_USER = 0x0400;
// Application messages start here. They have to stay below CM_BASE, which leaves 0x3000 numbers
// before they would run into the control library's own.
constexpr UINT WM_APP = 0x8000;

// ---- messages of the control library ----
constexpr UINT CM_BASE = 0xB000;
// Offsets are written out one by one, so a message can be added without renumbering the others. A
// new one needs an unused offset, and must keep the sum below CN_BASE.
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
constexpr UINT CM_CANCELMODE = CM_BASE + 4;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_CTL3DCHANGED = CM_BASE + 16;
constexpr UINT CM_PARENTCTL3DCHANGED = CM_BASE + 17;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_MENUCHANGED = CM_BASE + 21;
constexpr UINT CM_APPKEYDOWN = CM_BASE + 22;
constexpr UINT CM_APPSYSCOMMAND = CM_BASE + 23;
constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
constexpr UINT CM_DESIGNHITTEST = CM_BASE + 28;
constexpr UINT CM_ICONCHANGED = CM_BASE + 29;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr UINT CM_INVOKEHELP = CM_BASE + 31;
constexpr UINT CM_WINDOWHOOK = CM_BASE + 32;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr UINT CM_SYSCOLORCHANGE = CM_BASE + 36;
constexpr UINT CM_WININICHANGE = CM_BASE + 37;
constexpr UINT CM_FONTCHANGE = CM_BASE + 38;
constexpr UINT CM_TIMECHANGE = CM_BASE + 39;
constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr UINT CM_UIACTIVATE = CM_BASE + 41;
constexpr UINT CM_UIDEACTIVATE = CM_BASE + 42;
constexpr UINT CM_DOCWINDOWACTIVATE = CM_BASE + 43;
constexpr UINT CM_CONTROLLISTCHANGE = CM_BASE + 44;
constexpr UINT CM_GETDATALINK = CM_BASE + 45;
constexpr UINT CM_CHILDKEY = CM_BASE + 46;
constexpr UINT CM_DRAG = CM_BASE + 47;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;
constexpr UINT CM_DIALOGHANDLE = CM_BASE + 49;
constexpr UINT CM_ISTOOLCONTROL = CM_BASE + 50;
constexpr UINT CM_RECREATEWND = CM_BASE + 51;
constexpr UINT CM_INVALIDATE = CM_BASE + 52;
constexpr UINT CM_SYSFONTCHANGED = CM_BASE + 53;
constexpr UINT CM_CONTROLCHANGE = CM_BASE + 54;
constexpr UINT CM_CHANGED = CM_BASE + 55;
// The offsets are not contiguous from here on: 55 is followed by 59, 61 by 65, and 65 by 67. Do
// not derive a count or a loop from the first and last number.
constexpr UINT CM_BORDERCHANGED = CM_BASE + 59;
constexpr UINT CM_BIDIMODECHANGED = CM_BASE + 60;
constexpr UINT CM_PARENTBIDIMODECHANGED = CM_BASE + 61;
constexpr UINT CM_HINTSHOWPAUSE = CM_BASE + 65;
constexpr UINT CM_MOUSEWHEEL = CM_BASE + 67;
constexpr UINT CM_ISSHORTCUT = CM_BASE + 68;

// ---- notifications reflected to the control that caused them ----
constexpr UINT CN_BASE = 0xBC00;
// Reflected numbers are CN_BASE plus the original message, so WM_COMMAND 0x0111 becomes 0xBD11.
// The ones written with a bare offset have no WM_ constant in this header.
constexpr UINT CN_CHARTOITEM = CN_BASE + 0x002F;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_COMPAREITEM = CN_BASE + 0x0039;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN;
constexpr UINT CN_CTLCOLORDLG = CN_BASE + WM_CTLCOLORDLG;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORMSGBOX = CN_BASE + WM_CTLCOLORMSGBOX;
constexpr UINT CN_CTLCOLORSCROLLBAR = CN_BASE + WM_CTLCOLORSCROLLBAR;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;
constexpr UINT CN_DELETEITEM = CN_BASE + 0x002D;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
constexpr UINT CN_PARENTNOTIFY = CN_BASE + WM_PARENTNOTIFY;
constexpr UINT CN_VKEYTOITEM = CN_BASE + 0x002E;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;

// Numbers RegisterWindowMessage hands out.
constexpr UINT MSGFIRST_REGISTERED = 0xC000;
// Registered numbers are assigned at run time, so they cannot be case labels; compare them with
// the value RegisterWindowMessage returned.
constexpr UINT MSGLAST_REGISTERED = 0xFFFF;

// ---- message parameters ----
// WM_ACTIVATE
constexpr Word WA_INACTIVE = 0;
// Both active values are non-zero, so code that does not care about the click can test against
// WA_INACTIVE alone.
constexpr Word WA_ACTIVE = 1;
constexpr Word WA_CLICKACTIVE = 2;
// WM_SIZE
constexpr Word SIZE_RESTORED = 0;
constexpr Word SIZE_MINIMIZED = 1;
constexpr Word SIZE_MAXIMIZED = 2;
// WM_MOUSEACTIVATE results
constexpr LRESULT MA_ACTIVATE = 1;
// The EAT variants also discard the mouse click that caused the activation. The results start at
// 1, so an untouched Result of 0 is none of them.
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;
// Mouse message key flags (TWMMouse::Keys)
constexpr Word MK_LBUTTON = 0x0001;
constexpr Word MK_RBUTTON = 0x0002;
constexpr Word MK_SHIFT = 0x0004;
constexpr Word MK_CONTROL = 0x0008;
constexpr Word MK_MBUTTON = 0x0010;
// One notch of the mouse wheel.
constexpr Integer WHEEL_DELTA = 120;
// WM_GETDLGCODE results
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// Shares its bit with DLGC_WANTALLKEYS, so a receiver cannot tell the two apart. The other DLGC_
// values are separate bits and are combined with or.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;
// WM_NCHITTEST results
constexpr LRESULT HTERROR = -2;
// This and HTERROR are negative, so a hit code taken from a 16-bit half must be sign-extended
// before it is compared; TWMSetCursor::HitTest does that.
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTGROWBOX = 4;
constexpr LRESULT HTSIZE = HTGROWBOX;
constexpr LRESULT HTMENU = 5;
constexpr LRESULT HTHSCROLL = 6;
constexpr LRESULT HTVSCROLL = 7;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
// The eight sizing borders and corners are consecutive, HTLEFT 10 to HTBOTTOMRIGHT 17, so one
// range test covers them.
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTCLOSE = 20;
constexpr LRESULT HTHELP = 21;
// WM_SYSCOMMAND commands (the low four bits are used by the system)
constexpr WPARAM SC_SIZE = 0xF000;
// The commands are multiples of 16, which keeps the low four bits clear for the system. Compare
// through TWMSysCommand::CmdType: a WParam of 0xF012 is SC_MOVE only after masking.
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_NEXTWINDOW = 0xF040;
constexpr WPARAM SC_PREVWINDOW = 0xF050;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_VSCROLL = 0xF070;
constexpr WPARAM SC_HSCROLL = 0xF080;
constexpr WPARAM SC_MOUSEMENU = 0xF090;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;
constexpr WPARAM SC_TASKLIST = 0xF130;
constexpr WPARAM SC_SCREENSAVE = 0xF140;
constexpr WPARAM SC_HOTKEY = 0xF150;
constexpr WPARAM SC_DEFAULT = 0xF160;
constexpr WPARAM SC_CONTEXTHELP = 0xF180;
constexpr WPARAM SC_ICON = SC_MINIMIZE;
constexpr WPARAM SC_ZOOM = SC_MAXIMIZE;
// WM_SHOWWINDOW status
constexpr LPARAM SW_PARENTCLOSING = 1;
// In Win32 the status is 0 when the window is shown or hidden by a direct call and not because of
// its parent.
constexpr LPARAM SW_PARENTOPENING = 3;
// Scroll codes of WM_HSCROLL and WM_VSCROLL
constexpr Word SB_LINEUP = 0;
// Horizontal and vertical codes share their values pair by pair, so one handler can serve both
// scroll bars, with left standing for up and right for down.
constexpr Word SB_LINELEFT = 0;
constexpr Word SB_LINEDOWN = 1;
constexpr Word SB_LINERIGHT = 1;
constexpr Word SB_PAGEUP = 2;
constexpr Word SB_PAGELEFT = 2;
constexpr Word SB_PAGEDOWN = 3;
constexpr Word SB_PAGERIGHT = 3;
constexpr Word SB_THUMBPOSITION = 4;
// Sent repeatedly while the thumb is dragged, whereas SB_THUMBPOSITION marks its release. In Win32
// the position in the message has a meaning only for these two codes.
constexpr Word SB_THUMBTRACK = 5;
constexpr Word SB_TOP = 6;
constexpr Word SB_LEFT = 6;
constexpr Word SB_BOTTOM = 7;
constexpr Word SB_RIGHT = 7;
constexpr Word SB_ENDSCROLL = 8;

// ---- SetWindowPos flags and the record WM_WINDOWPOSCHANGING lets a window change ----
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
constexpr UINT SWP_DRAWFRAME = SWP_FRAMECHANGED;

// The requested place of a window: x and y are its corner, cx and cy its width and height, not the
// opposite corner. A default record has no NO flags set, so fill in every part or exclude it
// through flags.
struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    Integer x = 0;
    Integer y = 0;
    Integer cx = 0;
    Integer cy = 0;
    UINT flags = 0;
};
using TWindowPos = WINDOWPOS;

// WM_NCCALCSIZE: rgrc[0] arrives as the new window rectangle (parent coordinates) and
// leaves as the new client rectangle.
struct NCCALCSIZE_PARAMS {
    // In Win32, when CalcValidRects is true, entries 1 and 2 arrive as the old window and old
    // client rectangles. When it is false LParam points at a single rectangle, so only entry 0 may
    // be touched.
    TRect rgrc[3];
    WINDOWPOS* lppos = nullptr;
};

// Size limits a window may adjust. The handler edits the record in place through the pointer in
// LParam, changing just the members it cares about. The Track sizes limit dragging by the user;
// the Max size and position apply to the maximized window.
struct MINMAXINFO {
    TPoint ptReserved;
    TPoint ptMaxSize;
    TPoint ptMaxPosition;
    TPoint ptMinTrackSize;
    TPoint ptMaxTrackSize;
};

// ---- the records ----

// What a window procedure receives. WParam and LParam are the two parameters; Result is
// the answer a sender of the message gets back.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    // Starts at 0, which is what the sender sees if no handler sets it.
    LRESULT Result = 0;

    // The halves are unsigned and cover only the low 32 bits of a parameter. A coordinate of -5
    // reads as 65531 here, so signed values need GET_X_LPARAM and GET_Y_LPARAM or a cast to a
    // signed 16-bit type.
    Word WParamLo() const { return LOWORD(WParam); }
    Word WParamHi() const { return HIWORD(WParam); }
    // LParam is signed; the cast makes it unsigned before the word is cut out.
    Word LParamLo() const { return LOWORD(static_cast<std::uintptr_t>(LParam)); }
    Word LParamHi() const { return HIWORD(static_cast<std::uintptr_t>(LParam)); }
};

// A message in the queue (PeekMessage, GetMessage, OnMessage).
struct TMsg {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // A 32-bit millisecond counter that wraps after about 49.7 days, so measure intervals by
    // unsigned subtraction and do not compare two times directly.
    DWORD time = 0;      // GetTickCount when the message entered the queue
    // Screen coordinates even where lParam holds a client-area position.
    TPoint pt;           // the cursor position (screen) at that time
    // The characters a key press produced (UTF-8); TranslateMessage posts them as
    // WM_CHAR. Empty for every message that did not come from the keyboard.
    std::string text;
};
using MSG = TMsg;

// ---- typed views ----

// Shared part of every view: the message and its result.
class TMessageView {
public:
    // Stores a reference, so the message must outlive the view.
    explicit TMessageView(TMessage& message) : FMessage(message) {}
    TMessage& Message() const { return FMessage; }
    UINT Msg() const { return FMessage.Msg; }
    LRESULT Result() const { return FMessage.Result; }
    // Const because the view itself does not change; the write goes through to the message, even
    // from a const view.
    void SetResult(LRESULT result) const { FMessage.Result = result; }

protected:
    TMessage& FMessage;
};

// WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, CN_KEYDOWN, CM_DIALOGKEY, CM_CHILDKEY ...
// KeyData: bits 0-15 repeat count, 16-23 scan code, 29 Alt held, 30 key was down, 31 released.
class TWMKey : public TMessageView {
public:
    using TMessageView::TMessageView;
    Word CharCode() const { return static_cast<Word>(FMessage.WParam); }
    // Replaces the whole WParam, so everything that looks at this message afterwards sees the new
    // code, including a 0 set to mark the key as handled.
    void SetCharCode(Word code) const { FMessage.WParam = code; }
    Integer KeyData() const { return static_cast<Integer>(FMessage.LParam); }
};
using TWMKeyDown = TWMKey;
using TWMKeyUp = TWMKey;
using TWMSysKeyDown = TWMKey;
using TCMDialogKey = TWMKey;
using TCMWantSpecialKey = TWMKey;

// WM_CHAR, WM_SYSCHAR, CN_CHAR, CM_DIALOGCHAR: CharCode is a Unicode code point.
class TWMChar : public TMessageView {
public:
    using TMessageView::TMessageView;
    // Read at full width because a code point can need more than 16 bits: U+1F600 cut to a Word,
    // as TWMKey does, would become 0xF600. The value can go straight to CharToUtf8.
    char32_t CharCode() const { return static_cast<char32_t>(FMessage.WParam); }
    void SetCharCode(char32_t code) const { FMessage.WParam = code; }
    Integer KeyData() const { return static_cast<Integer>(FMessage.LParam); }
};
using TCMDialogChar = TWMChar;

// Client-area mouse messages (coordinates in the receiver's client area).
class TWMMouse : public TMessageView {
public:
    using TMessageView::TMessageView;
    // The MK_ flags, in the form KeysToShiftState takes. They do not tell whether Alt is held.
    Word Keys() const { return static_cast<Word>(FMessage.WParam); }
    // Signed, since the position can lie left of or above the client area while the mouse is
    // captured.
    Integer XPos() const { return GET_X_LPARAM(FMessage.LParam); }
    Integer YPos() const { return GET_Y_LPARAM(FMessage.LParam); }
    TSmallPoint Pos() const { return PointToSmallPoint({XPos(), YPos()}); }
    // Overwrites both coordinates at once; each is kept in 16 bits.
    void SetPos(TPoint p) const { FMessage.LParam = PointToLParam(p); }
};
using TWMLButtonDown = TWMMouse;
using TWMMouseMove = TWMMouse;

class TWMMouseWheel : public TMessageView {
public:
    using TMessageView::TMessageView;
    // Only the low half holds key flags, as the wheel distance shares the parameter.
    Word Keys() const { return LOWORD(FMessage.WParam); }
    // The cast restores the sign: a high word of 0xFF88 is -120, one notch towards the user.
    // Fine-grained wheels may send less than WHEEL_DELTA, so add the deltas up before dividing
    // into notches.
    Integer WheelDelta() const { return static_cast<std::int16_t>(HIWORD(FMessage.WParam)); }
    Integer XPos() const { return GET_X_LPARAM(FMessage.LParam); }   // screen
    Integer YPos() const { return GET_Y_LPARAM(FMessage.LParam); }
};

// WM_NCHITTEST and the non-client mouse messages (screen coordinates).
class TWMNCHitTest : public TMessageView {
public:
    using TMessageView::TMessageView;
    Integer XPos() const { return GET_X_LPARAM(FMessage.LParam); }
    Integer YPos() const { return GET_Y_LPARAM(FMessage.LParam); }
};
class TWMNCHitMessage : public TMessageView {
public:
    using TMessageView::TMessageView;
    // WParam carries the HT code that an earlier hit test produced; the cast makes it signed like
    // the HT constants.
    LRESULT HitTest() const { return static_cast<LRESULT>(FMessage.WParam); }
    Integer XCursor() const { return GET_X_LPARAM(FMessage.LParam); }
    Integer YCursor() const { return GET_Y_LPARAM(FMessage.LParam); }
};

class TWMWindowPosMsg : public TMessageView {
public:
    using TMessageView::TMessageView;
    // Points at the sender's record, so use it only while handling the message and never free it.
    // Changes made during WM_WINDOWPOSCHANGING alter the coming move; by WM_WINDOWPOSCHANGED the
    // move is done.
    WINDOWPOS* WindowPos() const { return reinterpret_cast<WINDOWPOS*>(FMessage.LParam); }
};
using TWMWindowPosChanging = TWMWindowPosMsg;
using TWMWindowPosChanged = TWMWindowPosMsg;

class TWMNCCalcSize : public TMessageView {
public:
    using TMessageView::TMessageView;
    // Check this before using CalcSize_Params for more than its first rectangle.
    bool CalcValidRects() const { return FMessage.WParam != 0; }
    NCCALCSIZE_PARAMS* CalcSize_Params() const { return reinterpret_cast<NCCALCSIZE_PARAMS*>(FMessage.LParam); }
};

class TWMGetMinMaxInfo : public TMessageView {
public:
    using TMessageView::TMessageView;
    // Borrowed from the sender for the length of the message; the answer is what the handler
    // leaves in the record.
    MINMAXINFO* MinMaxInfo() const { return reinterpret_cast<MINMAXINFO*>(FMessage.LParam); }
};

class TWMSysCommand : public TMessageView {
public:
    using TMessageView::TMessageView;
    // The command without the system's low four bits.
    WPARAM CmdType() const { return FMessage.WParam & 0xFFF0; }
    // Position halves of LParam, in screen coordinates when the command was chosen with the mouse.
    Integer XPos() const { return GET_X_LPARAM(FMessage.LParam); }
    Integer YPos() const { return GET_Y_LPARAM(FMessage.LParam); }
};

class TWMSize : public TMessageView {
public:
    using TMessageView::TMessageView;
    Word SizeType() const { return static_cast<Word>(FMessage.WParam); }
    // Sizes are never negative, so the halves are read unsigned: a width of 40000 stays 40000,
    // where GET_X_LPARAM would give -25536. A 1280 by 720 client area arrives as 0x02D00500.
    Integer Width() const { return LOWORD(static_cast<std::uintptr_t>(FMessage.LParam)); }
    Integer Height() const { return HIWORD(static_cast<std::uintptr_t>(FMessage.LParam)); }
};

class TWMMove : public TMessageView {
public:
    using TMessageView::TMessageView;
    // Signed, unlike the sizes in TWMSize, because a window can stand left of or above its origin.
    Integer XPos() const { return GET_X_LPARAM(FMessage.LParam); }
    Integer YPos() const { return GET_Y_LPARAM(FMessage.LParam); }
};

class TWMActivate : public TMessageView {
public:
    using TMessageView::TMessageView;
    // One of the WA_ codes. It takes only the low half, since Minimized is carried in the high
    // half and can be set independently.
    Word Active() const { return LOWORD(FMessage.WParam); }
    bool Minimized() const { return HIWORD(FMessage.WParam) != 0; }
    // The window losing (or gaining) the activation.
    HWND ActiveWindow() const { return reinterpret_cast<HWND>(FMessage.LParam); }
};

class TWMActivateApp : public TMessageView {
public:
    using TMessageView::TMessageView;
    // True when the application gains the activation, false when it loses it; this is a plain
    // flag, not a WA_ code.
    bool Active() const { return FMessage.WParam != 0; }
};

class TWMSetFocus : public TMessageView {
public:
    using TMessageView::TMessageView;
    // WM_SETFOCUS: the window that lost the focus; WM_KILLFOCUS: the one receiving it.
    HWND FocusedWnd() const { return reinterpret_cast<HWND>(FMessage.WParam); }
};
using TWMKillFocus = TWMSetFocus;

// Also used for WM_ERASEBKGND, which carries its device context in the same parameter; there a
// non-zero Result tells the sender that the background has been drawn.
class TWMPaint : public TMessageView {
public:
    using TMessageView::TMessageView;
    // Non-null: paint into this device context instead of calling BeginPaint.
    HDC DC() const { return reinterpret_cast<HDC>(FMessage.WParam); }
};
using TWMEraseBkgnd = TWMPaint;
using TWMNCPaint = TMessageView;

class TWMSetCursor : public TMessageView {
public:
    using TMessageView::TMessageView;
    HWND CursorWnd() const { return reinterpret_cast<HWND>(FMessage.WParam); }
    // The code travels in 16 bits, so the sign has to be restored: 0xFFFE becomes -2, HTERROR.
    LRESULT HitTest() const { return static_cast<std::int16_t>(FMessage.LParamLo()); }
    // The mouse message that led to this one. LParam 0x02000001 means WM_MOUSEMOVE over HTCLIENT.
    UINT MouseMsg() const { return FMessage.LParamHi(); }
};

class TWMTimer : public TMessageView {
public:
    using TMessageView::TMessageView;
    // Keeps just the part of WParam that fits a UINT, so timer numbers must stay within that
    // range.
    UINT TimerID() const { return static_cast<UINT>(FMessage.WParam); }
};

// In Win32 Ctl is null when the command comes from a menu or shortcut, and NotifyCode then tells
// which: 0 for a menu, 1 for an accelerator. With a control, NotifyCode is that control's own
// notification.
class TWMCommand : public TMessageView {
public:
    using TMessageView::TMessageView;
    Word ItemID() const { return FMessage.WParamLo(); }
    Word NotifyCode() const { return FMessage.WParamHi(); }
    HWND Ctl() const { return reinterpret_cast<HWND>(FMessage.LParam); }
};

class TWMScroll : public TMessageView {
public:
    using TMessageView::TMessageView;
    Word ScrollCode() const { return FMessage.WParamLo(); }
    // Signed 16 bits, so this carries positions from -32768 to 32767 only.
    std::int16_t Pos() const { return static_cast<std::int16_t>(FMessage.WParamHi()); }
    // Null when the scroll bar is part of the window itself and not a separate control.
    HWND ScrollBar() const { return reinterpret_cast<HWND>(FMessage.LParam); }
};
using TWMHScroll = TWMScroll;
using TWMVScroll = TWMScroll;

class TWMShowWindow : public TMessageView {
public:
    using TMessageView::TMessageView;
    bool Show() const { return FMessage.WParam != 0; }
    // 0, SW_PARENTCLOSING or SW_PARENTOPENING; it gives the cause, while Show gives the direction.
    LPARAM Status() const { return FMessage.LParam; }
};

class TWMEnable : public TMessageView {
public:
    using TMessageView::TMessageView;
    bool Enabled() const { return FMessage.WParam != 0; }
};

// WM_NEXTDLGCTL: with Handle false, CtlFocus 0 moves to the next control and non-zero to
// the previous one; with Handle true, CtlFocus is the handle of the control to focus.
class TWMNextDlgCtl : public TMessageView {
public:
    using TMessageView::TMessageView;
    // Left as a raw number because it is either a direction or a window handle. Look at Handle
    // first, and cast to HWND only when that is true.
    WPARAM CtlFocus() const { return FMessage.WParam; }
    // Only the low word counts; bits above it do not make the flag true.
    bool Handle() const { return FMessage.LParamLo() != 0; }
};

class TWMDropFiles : public TMessageView {
public:
    using TMessageView::TMessageView;
    // The drop handle for DragQueryFile (ui/core/dropfiles.h).
    WPARAM Drop() const { return FMessage.WParam; }
};

class TWMSetText : public TMessageView {
public:
    using TMessageView::TMessageView;
    // The characters belong to the sender, so copy them if they are needed after the message.
    const char* Text() const { return reinterpret_cast<const char*>(FMessage.LParam); }
};

// WM_GETTEXT: LParam points at a std::string the text is stored into; Result is its length.
class TWMGetText : public TMessageView {
public:
    using TMessageView::TMessageView;
    // A string object and not the character buffer Win32 uses here, so no size limit is passed.
    // The handler assigns the text and sets Result itself; the view does neither.
    std::string* Text() const { return reinterpret_cast<std::string*>(FMessage.LParam); }
};

} // namespace vcl
