#pragma once
// The window layer: windows by handle, with the classic functions. Every TWinControl owns
// one window; top-level windows (forms, popups, the application window) are the only ones
// the backend sees, child windows live inside their top-level window's pixels.
//
// Functions taking a handle of a destroyed or never created window do nothing and return
// false, 0 or null.

#include <string>

#include "graphics/regions.h"
#include "ui/core/messages.h"

namespace vcl {

class TWinControl;

// ---- styles ----
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_CAPTION = WS_BORDER | WS_DLGFRAME;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;

// Class styles (TCreateParams::WindowClassStyle).
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_SAVEBITS = 0x0800;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// GetWindowLong / SetWindowLong indexes.
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

// GetWindow relations.
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// ---- creating and destroying ----

// Creates a window for `control`, which receives every message of the window through its
// MainWndProc from the first one on (WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE). A window
// with WS_CHILD needs a parent; one without is top-level and `parent` is its owner.
// Returns null when the control's WM_CREATE answered -1.
HWND CreateWindowEx(DWORD exStyle, const std::string& className, const std::string& windowName, DWORD style,
                    Integer x, Integer y, Integer width, Integer height, HWND parent, UINT classStyle,
                    TWinControl* control);
// Hides the window, sends WM_DESTROY to it and then to its children, and forgets it.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
// The control a window belongs to, or null.
TWinControl* FindControl(HWND hwnd);

// ---- messages ----
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Appends a message to the queue; HWND_BROADCAST posts to every top-level window.
// Returns false for an unknown window.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// The default processing of a message (frames, hit tests, moving and sizing by the
// frame, system commands, focus on activation, WM_SIZE and WM_MOVE after a change).
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// ---- position and state ----
bool SetWindowPos(HWND hwnd, HWND insertAfter, Integer x, Integer y, Integer cx, Integer cy, UINT flags);
bool MoveWindow(HWND hwnd, Integer x, Integer y, Integer width, Integer height, bool repaint = true);
// Returns whether the window was visible before.
bool ShowWindow(HWND hwnd, int cmdShow);
bool IsWindowVisible(HWND hwnd);  // the window and all its parents have WS_VISIBLE
bool IsIconic(HWND hwnd);
bool IsZoomed(HWND hwnd);
// Returns whether the window was disabled before.
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);
// Window rectangle in screen coordinates, frame included.
bool GetWindowRect(HWND hwnd, TRect& rect);
// Client rectangle: (0, 0, client width, client height).
bool GetClientRect(HWND hwnd, TRect& rect);
bool ClientToScreen(HWND hwnd, TPoint& point);
bool ScreenToClient(HWND hwnd, TPoint& point);
// Converts `count` points from the client coordinates of `from` to those of `to`
// (null: the screen).
void MapWindowPoints(HWND from, HWND to, TPoint* points, int count);
DWORD GetWindowLong(HWND hwnd, int index);
// Changes the style (GWL_STYLE, GWL_EXSTYLE) and returns the old one; call SetWindowPos
// with SWP_FRAMECHANGED afterwards for the frame to follow.
DWORD SetWindowLong(HWND hwnd, int index, DWORD value);
std::string GetWindowText(HWND hwnd);
bool SetWindowText(HWND hwnd, const std::string& text);
std::string GetClassName(HWND hwnd);

// ---- the window tree ----
HWND GetParent(HWND hwnd);          // the parent of a child window, the owner of a top-level one
HWND SetParent(HWND hwnd, HWND newParent);
bool IsChild(HWND parent, HWND hwnd);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetTopWindow(HWND hwnd);       // the topmost child (null: the topmost top-level window)
// The top-level window a window is in (itself when top-level).
HWND GetAncestorTopLevel(HWND hwnd);
// The deepest visible, enabled window at a screen point (shapes respected), or null.
HWND WindowFromPoint(TPoint screenPos);
HWND ChildWindowFromPoint(HWND parent, TPoint clientPos);
HWND GetDesktopWindow();

// ---- focus, activation, capture ----
// Gives the keyboard focus to the window (activating its top-level window first) and
// returns the window that had it. Null removes the focus.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
bool SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// Sends mouse input to the window wherever the pointer is, until ReleaseCapture.
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();

// ---- shape, attention ----
// Makes `region` (window coordinates) the window's shape; outside it the window neither
// shows nor takes the mouse. The overload with null makes the window rectangular again.
int SetWindowRgn(HWND hwnd, const HRGN& region, bool redraw);
int SetWindowRgn(HWND hwnd, std::nullptr_t, bool redraw);
// Stores the window's region in `region`; returns ERROR (0) when it has none.
int GetWindowRgn(HWND hwnd, HRGN& region);
// Inverts the attention state of the window's taskbar entry (invert false: clears it).
// Returns whether it was on before.
bool FlashWindow(HWND hwnd, bool invert);

// ---- files dropped from other programs ----
void DragAcceptFiles(HWND hwnd, bool accept);
using HDROP = WPARAM;
// With index 0xFFFFFFFF: the number of files. Otherwise copies the file name at the index
// into `buffer` (at most size - 1 bytes and a terminating zero) and returns the bytes
// copied; with a null buffer returns the name's full length. 0 for an unknown index.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
// The drop point in the client coordinates of the window that received it.
bool DragQueryPoint(HDROP drop, TPoint& point);
void DragFinish(HDROP drop);

} // namespace vcl
