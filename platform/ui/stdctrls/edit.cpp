/*
 * Implements a text box as a thin window around an editing core: FCore holds the text, caret,
 * selection and undo state, and the control turns window messages into calls on it. Dispatch takes
 * notifications and layout changes, DefaultHandler takes text, clipboard, mouse and keyboard
 * messages, and what they leave goes to TCustomControl. A change in the core comes back through
 * the callback set in the constructor, which refreshes FText and sends EN_CHANGE to the control
 * itself, ending in OnChange. The core draws inside a rectangle derived from client area and line
 * height, so it is handed a new one when either changes. While the context menu is open, keys go
 * to it instead of the core.
 */
#include "ui/stdctrls/edit.h"

#include <algorithm>

#include "graphics/fonts.h"
#include "ui/controls/publish.h"
#include "ui/core/clipbrd.h"
#include "ui/core/metrics.h"
#include "ui/core/queue.h"
#include "ui/core/windows.h"
#include "ui/stdctrls/popupwindow.h"

namespace vcl {

TCustomEdit::TCustomEdit(TComponent* owner) : TCustomControl(owner) {
    FControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
    SetBounds(0, 0, 121, 25);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
    // FText is refreshed before the notification goes out, so an OnChange handler already sees the
    // new text. The code travels in the high word of WParam, where Dispatch looks for it.
    FCore.OnChange = [this] {
        FText = FCore.Text();
        // Text read from a form description is no change the program hears of.
        if (!FCreating && !IsLoading()) Perform(CN_COMMAND, MAKEWPARAM(0, EN_CHANGE), 0);
    };
    AdjustHeight();
}

TCustomEdit::~TCustomEdit() = default;

// FMenu stays allocated after the menu closes, so a non-null pointer does not mean a visible menu.
// Callers use this result as the test for an open one.
TCommandPopup* TCustomEdit::ContextMenu() const { return FMenu && FMenu->IsOpen() ? FMenu : nullptr; }

void TCustomEdit::SetAutoSize(bool value) {
    if (FAutoSize == value) return;
    FAutoSize = value;
    AdjustHeight();
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    // CreateParams reads the border style only when a window is made, hence the new window. The
    // height and the text rectangle follow because both depend on the border.
    RecreateWnd();
    AdjustHeight();
    UpdateView();
}

void TCustomEdit::SetPasswordChar(char value) {
    // Going through unsigned char keeps codes above 127 positive where char is signed: 0xB7
    // arrives as 183, not as a negative number widened to a huge one.
    FCore.SetPasswordChar(static_cast<unsigned char>(value));
}

// Does nothing for a borderless box or while the form loads, so a designed height survives. A font
// 16 pixels high gives 24 with the 3D edge and 22 without it.
void TCustomEdit::AdjustHeight() {
    if (!FAutoSize || FBorderStyle != bsSingle || IsLoading()) return;
    // The classic rule: the font's height plus three border pixels above and below and
    // one more each with the 3D edge.
    Integer border = Ctl3D() ? 8 : 6;
    SetHeight(GetTextMetrics(*Font()).tmHeight + border);
}

void TCustomEdit::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    if (FBorderStyle == bsSingle) {
        if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
        else params.Style |= WS_BORDER;
    }
}

// FCreating silences change notifications while the window is being made. It has to be cleared on
// the exception path too, or later edits would go on being unreported. The view is set last, when
// the window and its client area exist.
void TCustomEdit::CreateWnd() {
    FCreating = true;
    try {
        TCustomControl::CreateWnd();
    } catch (...) {
        FCreating = false;
        throw;
    }
    FCreating = false;
    UpdateView();
}

void TCustomEdit::Loaded() {
    TCustomControl::Loaded();
    // The stored height stays as it was designed; only a later font change adjusts it.
    FCore.SetModified(false);
}

// With a line height of 16, a client height of 20 or more puts the text at 2, a height of 18
// centres it at 1, and a height of 12 would give -2 and is held at 0. The right edge never falls
// left of the left one, so a very narrow box yields an empty width, not a negative one.
TRect TCustomEdit::TextRect() {
    TRect r = ClientRect();
    Integer lh = FCore.LineHeight();
    // The text sits two pixels from the top when there is room, as in the classic box.
    Integer top = r.Height() >= lh + 4 ? 2 : std::max<Integer>(0, (r.Height() - lh) / 2);
    return {r.Left + 2, r.Top + top, std::max(r.Left + 2, r.Right - 2), r.Bottom};
}

void TCustomEdit::UpdateView() { FCore.SetViewRect(TextRect()); }

void TCustomEdit::Paint() {
    TRect r = ClientRect();
    Canvas()->FillSolidRect(r, Color());
    FCore.Paint(*Canvas(), Focused());
}

void TCustomEdit::Change() { OnChange(this); }

void TCustomEdit::DoEnter() {
    // A click places the caret itself; only the keyboard selects everything.
    if (FAutoSelect && !FControlState.Contains(csLButtonDown) && !FCore.MultiLine()) FCore.SelectAll();
    TCustomControl::DoEnter();
}

LRESULT TCustomEdit::DialogCode() {
    // Arrows are claimed so that they move the caret instead of the focus in a dialog. Tab and
    // Enter are not claimed here, which leaves them to dialog navigation until the menu opens.
    LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    // While the menu is open every key belongs to it.
    if (ContextMenu()) code |= DLGC_WANTALLKEYS;
    return code;
}

void TCustomEdit::CloseContextMenu() {
    if (FMenu) FMenu->CloseMenu();
}

// The popup is created at the first request and reused, but its items are built anew each time, so
// their enabled states match the selection, undo state and clipboard of that moment. The edit
// commands go through Perform and so take the same path as the keyboard shortcuts.
void TCustomEdit::ShowContextMenu(TPoint screenPos) {
    if (!FMenu) FMenu = new TCommandPopup(this);
    bool readOnly = FCore.ReadOnly();
    bool hasText = Clipboard().HasFormat(CF_TEXT);
    std::vector<TCommandPopup::TItem> items{
        {"&Undo", FCore.CanUndo() && !readOnly, [this] { Perform(WM_UNDO); }},
        {"", false, {}},
        {"Cu&t", FCore.CanCopy() && !readOnly, [this] { Perform(WM_CUT); }},
        {"&Copy", FCore.CanCopy(), [this] { Perform(WM_COPY); }},
        {"&Paste", hasText && !readOnly, [this] { Perform(WM_PASTE); }},
        {"&Delete", FCore.SelLength() > 0 && !readOnly, [this] { Perform(WM_CLEAR); }},
        {"", false, {}},
        {"Select &All", FCore.SelLength() < FCore.Length(), [this] { FCore.SelectAll(); }},
    };
    FMenu->Popup(screenPos, std::move(items));
}

void TCustomEdit::Dispatch(TMessage& m) {
    switch (m.Msg) {
    case CN_COMMAND:
        // FCreating is tested again here because CN_COMMAND may also be sent by something other
        // than the core's callback. The message ends here and is not passed on.
        if (HIWORD(m.WParam) == EN_CHANGE && !FCreating) Change();
        return;
    case WM_SIZE:
        // The inherited handling runs first so that UpdateView measures the client area after the
        // resize.
        TCustomControl::Dispatch(m);
        UpdateView();
        return;
    case CM_FONTCHANGED:
        TCustomControl::Dispatch(m);
        // The core must learn of the new font before UpdateView, since TextRect asks it for the
        // line height.
        FCore.LayoutChanged();
        AdjustHeight();
        UpdateView();
        return;
    case CM_ENABLEDCHANGED:
        TCustomControl::Dispatch(m);
        Invalidate();
        return;
    case CM_CANCELMODE:
        CloseContextMenu();
        TCustomControl::Dispatch(m);
        return;
    default: break;
    }
    TCustomControl::Dispatch(m);
}

// Cases that return have consumed the message; those that break reach the inherited handler at the
// end.
void TCustomEdit::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
    // ---- text ----
    case WM_GETTEXT:
        // LParam points to a std::string, not to a character buffer as in Win32, and WParam is
        // ignored. A null pointer is allowed and yields just the length, in bytes.
        if (auto* out = reinterpret_cast<std::string*>(m.LParam)) *out = FCore.Text();
        m.Result = static_cast<LRESULT>(FCore.Text().size());
        return;
    case WM_GETTEXTLENGTH: m.Result = static_cast<LRESULT>(FCore.Text().size()); return;
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(m.LParam);
        FCore.SetText(text ? text : "");
        // Read back from the core rather than copied from the argument, so FText matches what the
        // core really holds.
        FText = FCore.Text();
        m.Result = 1;
        return;
    }
    case WM_GETDLGCODE: m.Result = DialogCode(); return;

    // ---- the clipboard and undo ----
    case WM_CUT: FCore.CutToClipboard(); return;
    case WM_COPY: FCore.CopyToClipboard(); return;
    case WM_PASTE: FCore.PasteFromClipboard(); return;
    case WM_CLEAR: FCore.ClearSelection(); return;
    case WM_UNDO:
    case EM_UNDO:
        // The answer is taken before undoing, because Undo itself can change what CanUndo reports.
        m.Result = FCore.CanUndo() ? 1 : 0;
        FCore.Undo();
        return;

    // ---- edit messages ----
    case EM_GETSEL: {
        int start = FCore.SelStart(), end = start + FCore.SelLength();
        if (auto* p = reinterpret_cast<int*>(m.WParam)) *p = start;
        if (auto* p = reinterpret_cast<int*>(m.LParam)) *p = end;
        // The packed result has 16 bits for each position, so 70000 would show as 4464. The two
        // optional pointers receive the full values.
        m.Result = static_cast<LRESULT>(MAKELONG(static_cast<Word>(start), static_cast<Word>(end)));
        return;
    }
    case EM_SETSEL: {
        auto start = static_cast<int>(static_cast<std::intptr_t>(m.WParam));
        auto end = static_cast<int>(m.LParam);
        // A negative start drops the selection and leaves the caret at its beginning. A negative
        // end means the end of the text, so 0 and -1 select everything.
        if (start < 0) {
            FCore.Select(FCore.SelStart(), FCore.SelStart());
            return;
        }
        if (end < 0) end = FCore.Length();
        FCore.Select(start, end);
        return;
    }
    case EM_REPLACESEL: {
        const char* text = reinterpret_cast<const char*>(m.LParam);
        if (m.WParam) FCore.ReplaceSelection(Utf8ToChars(text ? text : ""), true);
        else FCore.SetSelText(text ? text : "");
        return;
    }
    case EM_SCROLLCARET: FCore.ScrollCaret(); return;
    case EM_GETMODIFY: m.Result = FCore.Modified() ? 1 : 0; return;
    case EM_SETMODIFY: FCore.SetModified(m.WParam != 0); return;
    case EM_CANUNDO: m.Result = FCore.CanUndo() ? 1 : 0; return;
    case EM_EMPTYUNDOBUFFER: FCore.ClearUndo(); return;
    case EM_LIMITTEXT: FCore.SetMaxLength(static_cast<int>(m.WParam)); return;
    case EM_SETREADONLY:
        FCore.SetReadOnly(m.WParam != 0);
        m.Result = 1;
        return;
    case EM_GETLINECOUNT: m.Result = FCore.LineCount(); return;
    case EM_GETFIRSTVISIBLELINE: m.Result = FCore.TopLine(); return;
    case EM_LINEFROMCHAR: {
        auto pos = static_cast<int>(static_cast<std::intptr_t>(m.WParam));
        // A negative position stands for the caret, here and in EM_LINELENGTH.
        m.Result = FCore.LineOfChar(pos < 0 ? FCore.CaretPos() : pos);
        return;
    }
    case EM_LINEINDEX: {
        auto line = static_cast<int>(static_cast<std::intptr_t>(m.WParam));
        if (line < 0) line = FCore.LineOfChar(FCore.CaretPos());
        // Lines count from 0: with three lines, 2 gives the start of the last one and 3 gives -1.
        m.Result = line < FCore.LineCount() ? FCore.LineStart(line) : -1;
        return;
    }
    case EM_LINELENGTH: {
        auto pos = static_cast<int>(static_cast<std::intptr_t>(m.WParam));
        // WParam is a character position, not a line number; the result is the length of the line
        // containing it.
        m.Result = static_cast<LRESULT>(FCore.LineChars(FCore.LineOfChar(pos < 0 ? FCore.CaretPos() : pos)).size());
        return;
    }

    // ---- focus ----
    case WM_SETFOCUS:
        FCore.FocusChanged(true);
        TCustomControl::DefaultHandler(m);
        return;
    case WM_KILLFOCUS:
        // The menu gets its keys through this control, so it cannot stay open once the focus has
        // gone.
        CloseContextMenu();
        FCore.FocusChanged(false);
        TCustomControl::DefaultHandler(m);
        return;
    case WM_SETCURSOR: {
        TWMSetCursor sc(m);
        if (sc.CursorWnd() == Handle() && sc.HitTest() == HTCLIENT) {
            ::vcl::SetCursor(crIBeam);
            m.Result = 1;
            return;
        }
        break;
    }

    // ---- the mouse ----
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Focus moves first, so anything that entering the control does to the selection is over
        // before the click places the caret.
        if (CanFocus() && !Focused()) SetFocus();
        TWMMouse mouse(m);
        FCore.MouseDown({mouse.XPos(), mouse.YPos()}, KeysToShiftState(mouse.Keys()), m.Msg == WM_LBUTTONDBLCLK);
        return;
    }
    case WM_MOUSEMOVE:
        if (FCore.MouseSelecting()) {
            TWMMouse mouse(m);
            FCore.MouseMove({mouse.XPos(), mouse.YPos()});
        }
        return;
    case WM_LBUTTONUP:
        FCore.MouseUp(LParamToPoint(m.LParam));
        return;
    case WM_RBUTTONDOWN:
        if (CanFocus() && !Focused()) SetFocus();
        return;
    case WM_RBUTTONUP:
        // What the system does after a right click: ask for the context menu.
        Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Handle()), PointToLParam(ClientToScreen(LParamToPoint(m.LParam))));
        return;
    case WM_CONTEXTMENU: {
        TPoint p = LParamToPoint(m.LParam);
        // The position -1, -1 marks a request from the keyboard. The menu then opens one line
        // below the top of the caret: a caret at 40, 2 with a line height of 16 gives client point
        // 40, 18.
        if (p.X == -1 && p.Y == -1) {
            TPoint caret = FCore.PointOfChar(FCore.CaretPos());
            p = ClientToScreen({caret.X, caret.Y + FCore.LineHeight()});
        }
        ShowContextMenu(p);
        m.Result = 1;
        return;
    }

    // ---- the keyboard ----
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        auto key = static_cast<Word>(m.WParam);
        if (TCommandPopup* menu = ContextMenu()) {
            menu->MenuKeyDown(key);
            return;
        }
        TShiftState shift = KeyDataToShiftState(static_cast<Integer>(m.LParam));
        // F10 counts only with Shift alone, and is accepted from either message because the system
        // sends F10 as a system key.
        if ((key == VK_F10 && shift == TShiftState{ssShift}) || (key == VK_APPS && m.Msg == WM_KEYDOWN)) {
            Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Handle()), PointToLParam({-1, -1}));
            return;
        }
        // Alt combinations arrive as WM_SYSKEYDOWN and skip the core; they and the keys it
        // declines go to the inherited handler.
        if (m.Msg == WM_KEYDOWN && FCore.KeyDown(key, shift)) return;
        break;
    }
    case WM_CHAR: {
        char32_t ch = static_cast<char32_t>(m.WParam);
        if (TCommandPopup* menu = ContextMenu()) {
            menu->MenuChar(ch);
            return;
        }
        // Ctrl with a letter arrives as the letter's place in the alphabet, so Ctrl+V is 22, or
        // 0x16. These are handled before KeyChar so that they act as commands and are not offered
        // as text.
        switch (ch) {
        case 1: FCore.SelectAll(); return;       // Ctrl+A
        case 3: Perform(WM_COPY); return;        // Ctrl+C
        case 0x16: Perform(WM_PASTE); return;    // Ctrl+V
        case 0x18: Perform(WM_CUT); return;      // Ctrl+X
        case 0x1A: Perform(WM_UNDO); return;     // Ctrl+Z
        default: break;
        }
        if (FCore.KeyChar(ch)) return;
        // A single-line box beeps at Enter that nothing else took.
        if (ch == U'\r') MessageBeep(MB_OK);
        return;
    }
    case WM_SYSCHAR:
        // An Alt character only closes an open menu and is consumed, so it does not trigger an
        // accelerator as well.
        if (ContextMenu()) {
            CloseContextMenu();
            return;
        }
        break;
    default: break;
    }
    TCustomControl::DefaultHandler(m);
}

// ---- TEdit ----

void TEdit::Publish(TPublisher<TEdit>& p) {
    // The shared properties are published in several calls so that they interleave with the edit's
    // own in alphabetical order, with the events after them.
    PublishControlProperties(p, {"Anchors"});
    p.Property("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect).Default(true);
    p.Property("AutoSize", &TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize).Default(true);
    PublishControlProperties(p, {"BiDiMode"});
    p.Property("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle).Default(bsSingle);
    p.Property("CharCase", &TCustomEdit::CharCase, &TCustomEdit::SetCharCase).Default(ecNormal);
    PublishControlProperties(p, {"Color", "Ctl3D", "DragCursor", "DragMode", "Enabled", "Font"});
    p.Property("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection).Default(true);
    p.Property("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength).Default(0);
    p.Property("OEMConvert", &TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert).Default(false);
    PublishControlProperties(p, {"ParentBiDiMode", "ParentColor", "ParentCtl3D", "ParentFont", "ParentShowHint"});
    p.Property("PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar).Default('\0');
    PublishControlProperties(p, {"PopupMenu"});
    p.Property("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly).Default(false);
    PublishControlProperties(p, {"ShowHint", "TabOrder", "TabStop", "Text", "Visible"});
    p.Property("OnChange", &TCustomEdit::GetOnChange, &TCustomEdit::SetOnChange);
    PublishControlProperties(p, {"OnClick", "OnContextPopup", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag",
                                 "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown",
                                 "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

} // namespace vcl
