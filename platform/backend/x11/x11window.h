#pragma once
// A top-level X window of the program: a form (managed by the window manager, undecorated
// because the ui draws its own frame) or a popup (override-redirect, at screen
// coordinates, never focused).

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "backend/x11/x11events.h"
#include "graphics/regions.h"

typedef struct _cairo_surface cairo_surface_t;

namespace vcl::x11 {

class TX11Display;
class TX11Presenter;

struct TX11WindowParams {
    bool Popup = false;
    std::string Title;
    TRect Bounds;                  // screen coordinates, frame included
    bool StayOnTop = false;
    bool Sizeable = true;          // false: the window manager gets min = max = the size
    ::Window Owner = 0;            // WM_TRANSIENT_FOR of dialogs, 0 for none
};

class TX11Window {
public:
    // Creates the (unmapped) window; raises EX11Error when the server refuses it.
    TX11Window(TX11Display& display, std::uintptr_t id, const TX11WindowParams& params);
    ~TX11Window();
    TX11Window(const TX11Window&) = delete;
    TX11Window& operator=(const TX11Window&) = delete;

    ::Window Handle() const { return FHandle; }
    std::uintptr_t Id() const { return FId; }
    bool IsPopup() const { return FParams.Popup; }
    // The bounds last asked for or reported by the server (screen coordinates).
    const TRect& Bounds() const { return FParams.Bounds; }
    bool Mapped() const { return FMapped; }

    // Maps the window; with `activate` (forms only) it takes the focus once it is viewable.
    void Show(bool activate);
    void Hide();
    // Iconifies through the window manager; without one the window is unmapped instead.
    void SetMinimized(bool minimized);
    void SetBounds(const TRect& bounds);
    void SetTitle(const std::string& title);
    void SetStayOnTop(bool stayOnTop);
    void SetSizeable(bool sizeable);
    void Raise();
    // Raises the window and gives it the focus (_NET_ACTIVE_WINDOW when a window manager
    // runs, XSetInputFocus otherwise).
    void Activate();
    // Bounding and input shape from the region (window coordinates); null: rectangular.
    void SetShape(const HRGN* region);
    // Copies the damaged rectangles of `surface` (ARGB32 or RGB24) to the window.
    void Present(cairo_surface_t* surface, const std::vector<TRect>& damage);
    void SetCursor(std::int16_t cursor);
    // _NET_WM_STATE_DEMANDS_ATTENTION and the urgency hint.
    void SetAttention(bool on);
    // Grabs the pointer for the window (drags outside it keep reporting); false releases.
    // Returns whether the grab is held.
    bool SetCapture(bool capture);

    // Called by the display for the events of this window.
    void HandleEvent(XEvent& event);

private:
    void SetProperties();
    void SetSizeHints();
    void SetTitleProperties();
    void SetWMHints();
    void ChangeNetState(bool on, const char* state);
    void WriteNetState();
    void HandleKey(XKeyEvent& event);
    void HandleButton(XButtonEvent& event);
    void HandleConfigure(XConfigureEvent& event);
    void HandleClientMessage(XClientMessageEvent& event);
    TX11Event MakeEvent(TX11EventKind kind) const;
    bool PointerInOtherWindow() const;

    TX11Display& FDisplay;
    std::uintptr_t FId;
    TX11WindowParams FParams;
    ::Window FHandle = 0;
    ::XIC FInputContext = nullptr;
    std::unique_ptr<TX11Presenter> FPresenter;
    bool FMapped = false;
    bool FActivateOnMap = false;
    bool FAttention = false;
    bool FMinimized = false;
    bool FCaptured = false;
    std::map<unsigned, Word> FKeysDown;  // keycode -> the virtual key it was pressed as
};

} // namespace vcl::x11
