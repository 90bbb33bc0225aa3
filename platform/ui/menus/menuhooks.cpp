// Where menus meet the controls and forms: pop-up menus on a right click, menu keys and
// shortcuts, the form's menu bar in its frame, and the window menu.

#include "graphics/canvas.h"
#include "ui/core/metrics.h"
#include "ui/core/paint.h"
#include "ui/core/queue.h"
#include "ui/core/windows.h"
#include "ui/forms/form.h"
#include "ui/menus/detail/menutrack.h"
#include "ui/menus/winmenu.h"

namespace vcl::detail {

namespace {

// True means the click is used up. A component that is no TPopupMenu, or one with AutoPopup off,
// gives false. The popup component is set before Popup because Popup fires OnPopup first, and a
// handler may ask which control was clicked.
bool ShowPopup(TComponent* component, TControl* control, TPoint pos) {
    auto* menu = dynamic_cast<TPopupMenu*>(component);
    if (!menu || !menu->AutoPopup()) return false;
    menu->SetPopupComponent(control);
    menu->Popup(pos.X, pos.Y);
    return true;
}

// Opens the window menu of `form` below the icon of its title bar.
void OpenWindowMenu(TCustomForm& form) {
    HWND h = form.Handle();
    if (!(GetWindowLong(h, GWL_STYLE) & WS_SYSMENU)) return;
    HMENU menu = GetSystemMenu(h, false);
    TRect wr;
    GetWindowRect(h, wr);
    // The caption layout is in window coordinates, so the window's corner is added below to get a
    // screen point. Without an icon the caption's left edge serves.
    TCaptionLayout caption = GetCaptionLayout(GetWindowLong(h, GWL_STYLE), GetWindowLong(h, GWL_EXSTYLE), {wr.Width(), wr.Height()});
    TRect icon = caption.Icon.IsEmpty() ? caption.Caption : caption.Icon;
    TrackWindowMenu(h, menu, {wr.Left + icon.Left, wr.Top + caption.Caption.Bottom});
}

// Alt and a letter: the bar entry with that accelerator drops its menu.
bool OpenByAccelerator(TCustomForm& form, char32_t ch) {
    TMainMenu* menu = FormMainMenu(form);
    if (!menu || !form.HandleAllocated()) return false;
    // The index counts hidden entries too, as TrackMenuBar gets the same index into Items. The
    // first visible match ends the search, and it takes the key even when it is disabled.
    for (int i = 0; i < menu->Items()->Count(); ++i) {
        TMenuItem* item = menu->Items()->Items(i);
        if (!item->Visible() || !IsAccel(ch, item->Caption())) continue;
        if (item->Count() == 0) {
            if (item->Enabled()) item->Click();
        } else {
            TrackMenuBar(&form, i, true);
        }
        return true;
    }
    return false;
}

// The LParam of SC_KEYMENU selects the case: a space opens the window menu, 0 only highlights the
// bar, and other values are tried as an accelerator letter. Zero counts as handled even without a
// menu bar.
bool KeyMenu(TCustomForm& form, LPARAM ch) {
    if (ch == ' ') {
        OpenWindowMenu(form);
        return true;
    }
    if (ch == 0) {
        if (FormMainMenu(form)) TrackMenuBar(&form, -1, false);
        return true;
    }
    return OpenByAccelerator(form, static_cast<char32_t>(ch));
}

bool MenuKey(TWinControl* control, TMessage& m) {
    TWMKey key(m);
    Word vk = static_cast<Word>(key.CharCode());
    // An open menu comes before shortcuts and accelerators, so no key reaches them while one is
    // tracked.
    if (Tracking()) return TrackKey(vk);
    // Walks from the control up through its parents, so the nearest pop-up menu with the shortcut
    // wins.
    for (TControl* c = control; c; c = c->Parent())
        if (auto* popup = dynamic_cast<TPopupMenu*>(c->PopupMenu()); popup && popup->IsShortCut(m)) return true;
    TCustomForm* form = GetParentForm(control);
    if (!form || !form->HandleAllocated()) return false;
    bool alt = (key.KeyData() & AltMask) != 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    if (vk == VK_F10 && !shift && !ctrl && !alt && FormMainMenu(*form)) {
        // Goes through WM_SYSCOMMAND instead of calling KeyMenu directly, so the form's own
        // message handling sees the request; FormMessage then passes it on.
        SendMessage(form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return true;
    }
    // Ctrl with Alt is left alone, since AltGr arrives as that pair on Windows and types
    // characters.
    if (!alt || ctrl) return false;
    if (vk == VK_SPACE) {
        SendMessage(form->Handle(), WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return true;
    }
    char32_t ch = VirtualKeyToChar(vk, false, false);
    if (ch == 0 || !FormMainMenu(*form)) return false;
    return OpenByAccelerator(*form, ch);
}

bool FormMessage(TCustomForm& form, TMessage& m) {
    switch (m.Msg) {
    case WM_NCCALCSIZE: {
        if (!FormMainMenu(form)) return false;
        // The default handler must run first: it turns the window rectangle into the client
        // rectangle, from which the bar is then cut. With Top 30, Bottom 200 and a bar of 20, Top
        // becomes 50; with Bottom 40 it stops at 40, leaving an empty client area, not a negative
        // one.
        form.DefaultHandler(m);
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam);
        if (params) {
            TRect& r = params->rgrc[0];
            r.Top = std::min(r.Top + MenuBarHeight(form), r.Bottom);
        }
        return true;
    }
    case WM_NCPAINT: {
        if (!FormMainMenu(form)) return false;
        form.DefaultHandler(m);
        if (HDC dc = GetWindowDC(form.Handle())) {
            {
                // The inner block destroys the canvas before ReleaseDC gives back the DC it draws
                // on.
                TCanvas canvas(dc);
                PaintMenuBar(form, canvas);
            }
            ReleaseDC(form.Handle(), dc);
        }
        return true;
    }
    case WM_NCHITTEST: {
        if (!FormMainMenu(form)) return false;
        TPoint p = LParamToPoint(m.LParam);
        TRect wr;
        GetWindowRect(form.Handle(), wr);
        if (MenuBarRect(form).Contains({p.X - wr.Left, p.Y - wr.Top})) {
            m.Result = HTMENU;
            return true;
        }
        return false;
    }
    case WM_NCLBUTTONDOWN: {
        if (m.WParam == static_cast<WPARAM>(HTMENU)) {
            TPoint p = LParamToPoint(m.LParam);
            TRect wr;
            GetWindowRect(form.Handle(), wr);
            int index = MenuBarItemAt(form, {p.X - wr.Left, p.Y - wr.Top});
            // A press on the bar beside the entries gives -1 and opens nothing, but is still
            // consumed.
            if (index >= 0) TrackMenuBar(&form, index, true);
            return true;
        }
        if (m.WParam == static_cast<WPARAM>(HTSYSMENU)) {
            OpenWindowMenu(form);
            return true;
        }
        return false;
    }
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the WM_SYSCOMMAND WParam internally, so they are
        // masked off before comparing.
        if ((m.WParam & 0xFFF0) == SC_KEYMENU) return KeyMenu(form, m.LParam);
        return false;
    case WM_DESTROY:
        // Returns false afterwards so that the form still does its own destruction; the handle is
        // read here while the form has it.
        if (form.HandleAllocated()) WindowGone(form.Handle());
        return false;
    default: return false;
    }
}

Integer BarHeight(const TCustomForm& form) { return FormMainMenu(form) ? GetSystemMetrics(SM_CYMENU) : 0; }

bool FormShortCut(TCustomForm& form, TMessage& m) {
    TMainMenu* menu = FormMainMenu(form);
    return menu && menu->IsShortCut(m);
}

// Initializing this constant registers the handlers during static initialization, so no other code
// has to call into this unit.
const bool installed = [] {
    SetPopupMenuHandler(&ShowPopup);
    SetMenuKeyHandler(&MenuKey);
    SetFormMenuHooks({&FormMessage, &BarHeight, &FormShortCut});
    return true;
}();

} // namespace

} // namespace vcl::detail
