// The ui headers come first: X11's headers define macros (FocusIn, Expose, None ...) that
// would rewrite names in them.
#include "backend/x11/x11backend.h"

#include "backend/x11/x11clipboard.h"
#include "backend/x11/x11display.h"
#include "backend/x11/x11window.h"

#undef FocusIn
#undef FocusOut
#undef Expose

namespace vcl::x11 {

namespace {

// The #undef lines above make these cases possible: X.h defines FocusIn, FocusOut and Expose as
// plain numbers, which would otherwise replace the enumerator names here.
TBackendEventKind KindOf(TX11EventKind kind) {
    switch (kind) {
    case TX11EventKind::MouseMove: return TBackendEventKind::MouseMove;
    case TX11EventKind::ButtonDown: return TBackendEventKind::ButtonDown;
    case TX11EventKind::ButtonUp: return TBackendEventKind::ButtonUp;
    case TX11EventKind::Wheel: return TBackendEventKind::Wheel;
    case TX11EventKind::MouseLeave: return TBackendEventKind::MouseLeave;
    case TX11EventKind::KeyDown: return TBackendEventKind::KeyDown;
    case TX11EventKind::KeyUp: return TBackendEventKind::KeyUp;
    case TX11EventKind::FocusGained: return TBackendEventKind::FocusIn;
    case TX11EventKind::FocusLost: return TBackendEventKind::FocusOut;
    case TX11EventKind::CloseRequest: return TBackendEventKind::CloseRequest;
    case TX11EventKind::Configure: return TBackendEventKind::Configure;
    case TX11EventKind::Exposed: return TBackendEventKind::Expose;
    case TX11EventKind::FilesDropped: return TBackendEventKind::FilesDropped;
    case TX11EventKind::ScreenChanged: return TBackendEventKind::ScreenChanged;
    }
    // The switch has no default, so a compiler with enum warnings on can point out a TX11EventKind
    // that lacks a case. Until it gets one, such an event would be delivered as MouseMove.
    return TBackendEventKind::MouseMove;
}

TMouseButton ButtonOf(TX11Button button) {
    switch (button) {
    case TX11Button::Left: return mbLeft;
    case TX11Button::Right: return mbRight;
    case TX11Button::Middle: return mbMiddle;
    }
    // The sink converts the button of every event, key presses and focus changes included, so a
    // value has to come back even when no button is involved.
    return mbLeft;
}

TX11Selection SelectionOf(TClipboardSelection selection) {
    return selection == TClipboardSelection::Clipboard ? TX11Selection::Clipboard : TX11Selection::Primary;
}

// Adapts a TX11Window to the ui's window interface by plain forwarding. The window is held by
// value, so it is created and destroyed together with this wrapper.
class TX11BackendWindow : public TBackendWindow {
public:
    TX11BackendWindow(TX11Display& display, TBackendWindowId id, const TX11WindowParams& params)
        : FWindow(display, id, params) {}

    void Show(bool activate) override { FWindow.Show(activate); }
    void Hide() override { FWindow.Hide(); }
    void SetMinimized(bool minimized) override { FWindow.SetMinimized(minimized); }
    void SetBounds(const TRect& bounds) override { FWindow.SetBounds(bounds); }
    void SetTitle(const std::string& title) override { FWindow.SetTitle(title); }
    void SetStayOnTop(bool stayOnTop) override { FWindow.SetStayOnTop(stayOnTop); }
    void Raise() override { FWindow.Raise(); }
    void Activate() override { FWindow.Activate(); }
    void SetShape(const HRGN* region) override { FWindow.SetShape(region); }
    void Present(cairo_surface_t* surface, const std::vector<TRect>& damage) override {
        FWindow.Present(surface, damage);
    }
    void SetCursor(TCursor cursor) override { FWindow.SetCursor(cursor); }
    void SetAttention(bool on) override { FWindow.SetAttention(on); }

private:
    TX11Window FWindow;
};

} // namespace

// The connection opens in the initializer, so an EX11Error leaves before the sink exists. The sink
// captures this, which holds because the backend owns the display and, through its unique_ptr,
// cannot be copied.
TX11Backend::TX11Backend() : FDisplay(std::make_unique<TX11Display>()) {
    FDisplay->SetEventSink([this](const TX11Event& in) {
        // Every field is copied whatever the kind, so a field added to TX11Event reaches the ui
        // only once it is copied here as well.
        TBackendEvent out;
        out.Kind = KindOf(in.Kind);
        out.Window = in.Window;
        out.ScreenPos = in.ScreenPos;
        out.Button = ButtonOf(in.Button);
        out.WheelDelta = in.WheelDelta;
        out.Key = in.Key;
        out.ClickCount = in.ClickCount;
        out.Repeat = in.Repeat;
        out.Text = in.Text;
        out.Bounds = in.Bounds;
        out.Files = in.Files;
        Deliver(out);
    });
}

// Defined here and not in the header because destroying the unique_ptr needs the complete
// TX11Display, which the header only declares.
TX11Backend::~TX11Backend() = default;

std::unique_ptr<TBackendWindow> TX11Backend::CreateWindow(TBackendWindowId id, const TBackendWindowParams& params) {
    TX11WindowParams x;
    x.Popup = params.Kind == TBackendWindowKind::Popup;
    x.Title = params.Title;
    x.Bounds = params.Bounds;
    x.StayOnTop = params.StayOnTop;
    // The ui names the owner by its backend id while X needs a window handle, hence the lookup. An
    // id of zero, or one that no open window carries, leaves x.Owner at its default.
    if (params.Owner)
        if (TX11Window* owner = FDisplay->FindWindowById(params.Owner)) x.Owner = owner->Handle();
    // The id goes along so that FindWindowById can find this window later, when another one names
    // it as owner.
    return std::make_unique<TX11BackendWindow>(*FDisplay, id, x);
}

TSize TX11Backend::ScreenSize() { return FDisplay->ScreenSize(); }
TPoint TX11Backend::CursorPos() { return FDisplay->CursorPos(); }
void TX11Backend::SetCursorPos(TPoint pos) { FDisplay->SetCursorPos(pos); }
Cardinal TX11Backend::DoubleClickTime() { return FDisplay->DoubleClickTime(); }
// The sound type is dropped: the X bell has a volume but no kinds of sound.
void TX11Backend::Beep(UINT) { FDisplay->Beep(); }

// Answers at once while we own the selection. Otherwise it blocks on the owning program, with the
// clipboard's default limit of 2000 ms for each wait.
std::string TX11Backend::ClipboardText(TClipboardSelection selection) {
    return FDisplay->Clipboard().Text(SelectionOf(selection));
}

void TX11Backend::SetClipboardText(TClipboardSelection selection, const std::string& text) {
    FDisplay->Clipboard().SetText(SelectionOf(selection), text);
}

void TX11Backend::PollEvents() { FDisplay->PollEvents(); }
void TX11Backend::WaitEvents(std::optional<std::uint64_t> deadline) { FDisplay->WaitEvents(deadline); }

namespace {
// Initializing this constant runs the registration at program start. No display is opened then;
// the two lambdas do that when they are called.
const bool Registered = [] {
    // CanOpen closes its trial connection again, so the factory opens a second one and can still
    // raise EX11Error if the display has gone in between.
    RegisterBackend({"x11", X11BackendPriority, [] { return TX11Display::CanOpen(); },
                     [] { return std::make_unique<TX11Backend>(); }});
    return true;
}();
} // namespace

} // namespace vcl::x11
