/*
 * Turns calls such as Click, TypeText and AdvanceClock into backend events and clock steps, then
 * runs the program until it has nothing left to handle. The input helpers build a TBackendEvent,
 * queue it with Inject on the active headless backend and call ProcessMessages, so the program has
 * handled the input by the time a helper returns. The headless backend must be the active one
 * first, which TTestSession arranges; otherwise Headless raises ETestKitError. Modal forms share
 * one queue of hooks: WhenModal adds at its end, and the function installed by UseModalHooks takes
 * from its front.
 */
#include "backend/headless/testkit.h"

#include <cairo.h>

#include <deque>

#include "rtl/datetime.h"
#include "ui/core/application.h"
#include "ui/core/detail/session.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"
#include "ui/forms/datamodule.h"

namespace vcl::testkit {

namespace {

// A function-local static is built on first use, so the queue exists whoever asks first. It
// outlives each session, which is why TTestSession empties it both at its start and at its end.
std::deque<std::function<void(TForm&)>>& Hooks() {
    static std::deque<std::function<void(TForm&)>> hooks;
    return hooks;
}

// Gives for example TLoginForm Login 'Sign in', or TLoginForm 'Sign in' when the form has no name.
std::string Describe(const TCustomForm& form) {
    return form.ClassName() + (form.Name().empty() ? std::string() : " " + form.Name()) + " '" + form.Caption() + "'";
}

// Lists the forms with fsModal in their state, separated by commas, for the stall message. The
// result is empty when there is no screen or nothing is modal, and the message then leaves that
// part out.
std::string OpenModalForms() {
    std::string list;
    if (!ScreenExists()) return list;
    for (int i = 0; i < Screen().CustomFormCount(); ++i) {
        TCustomForm* f = Screen().CustomForms(i);
        if (f->FormState().Contains(fsModal)) list += (list.empty() ? "" : ", ") + Describe(*f);
    }
    return list;
}

void Inject(TBackendEvent e) { Headless().Inject(std::move(e)); }

// The click count stays 0 for moves, releases, wheel turns and drops; the button presses pass 1,
// or 2 for the second press of DblClick.
TBackendEvent Pointer(TBackendEventKind kind, TPoint pos, TMouseButton button = mbLeft, Integer clicks = 0) {
    TBackendEvent e;
    e.Kind = kind;
    e.ScreenPos = pos;
    e.Button = button;
    e.ClickCount = clicks;
    return e;
}

TBackendEvent Key(TBackendEventKind kind, Word key, std::string text = {}) {
    TBackendEvent e;
    e.Kind = kind;
    e.Key = key;
    e.Text = std::move(text);
    return e;
}

// GetAsyncKeyState sets the top bit of its signed 16-bit result while a key is down, so a negative
// value means held.
bool Held(Word key) { return GetAsyncKeyState(key) < 0; }

// Presses the modifiers of `shift` that are not down; returns those it pressed.
std::vector<Word> PressModifiers(TShiftState shift) {
    // Keys that were already down stay out of this list, so ReleaseModifiers does not let go of a
    // Shift that an earlier KeyDown is still holding.
    std::vector<Word> pressed;
    const std::pair<TShiftStateItem, Word> modifiers[] = {{ssShift, VK_SHIFT}, {ssCtrl, VK_CONTROL}, {ssAlt, VK_MENU}};
    for (auto [item, key] : modifiers)
        if (shift.Contains(item) && !Held(key)) {
            Inject(Key(TBackendEventKind::KeyDown, key));
            pressed.push_back(key);
        }
    return pressed;
}

void ReleaseModifiers(const std::vector<Word>& keys) {
    // The last modifier pressed is released first, as nested key presses end.
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) Inject(Key(TBackendEventKind::KeyUp, *it));
}

TShiftState HeldModifiers() {
    TShiftState s;
    if (Held(VK_SHIFT)) s.Include(ssShift);
    if (Held(VK_CONTROL)) s.Include(ssCtrl);
    if (Held(VK_MENU)) s.Include(ssAlt);
    return s;
}

std::string KeyText(Word key, TShiftState shift) {
    // Shift and Ctrl decide which character a key gives; Alt is not consulted. A key without a
    // character yields 0 and so an empty text.
    char32_t ch = VirtualKeyToChar(key, shift.Contains(ssShift), shift.Contains(ssCtrl));
    return ch ? CharToUtf8(ch) : std::string();
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII letters are folded ('a' is 97, minus 32 gives 'A', 65). Other bytes, UTF-8
        // sequences included, must match exactly.
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Depth first over what `root` owns and, for controls made without an owner, over its
// children.
TControl* FindIn(TComponent& root, const std::string& name) {
    // A component with this name that is not a control makes the cast null, and the search goes on
    // below instead of ending here.
    if (auto* c = dynamic_cast<TControl*>(root.FindComponent(name))) return c;
    for (int i = 0; i < root.ComponentCount(); ++i)
        if (TControl* c = FindIn(*root.Components(i), name)) return c;
    if (auto* w = dynamic_cast<TWinControl*>(&root))
        for (int i = 0; i < w->ControlCount(); ++i) {
            TControl* child = w->Controls(i);
            if (SameName(child->Name(), name)) return child;
            if (TControl* c = FindIn(*child, name)) return c;
        }
    return nullptr;
}

} // namespace

// ---- the session ----

TTestSession::TTestSession(TSize screen) : TTestSession(screen, EncodeDate(2000, 1, 3) + EncodeTime(9, 0, 0, 0)) {}

TTestSession::TTestSession(TSize screen, TDateTime start) : FClock(start) {
    // An application left from before goes first, then its hooks. The clock, backend factory and
    // modal hook are installed before Application() is called, so the new application starts with
    // them in place.
    DoneApplication();
    Hooks().clear();
    SetClock(&FClock);
    // The screen size is captured by value because the factory stays installed after this
    // constructor has returned.
    SetBackendFactory([screen] {
        auto backend = std::make_unique<THeadlessBackend>(screen);
        // Replaces the default stall handler, so that the error names the modal forms still open,
        // usually the ones nobody closed.
        backend->OnStall = [] {
            std::string open = OpenModalForms();
            throw ETestKitError("The message loop waits for input that never comes" +
                                (open.empty() ? std::string() : " (modal: " + open + ")"));
        };
        return backend;
    });
    UseModalHooks();
    Application();
}

void UseModalHooks() {
    SetModalHook([](TCustomForm& form) {
        if (Hooks().empty())
            throw ETestKitError(Describe(form) + " was shown modally, but no WhenModal hook is queued");
        // The hook leaves the queue before it runs. A hook that opens another modal form then gets
        // the next hook in line rather than itself again.
        auto hook = std::move(Hooks().front());
        Hooks().pop_front();
        auto* f = dynamic_cast<TForm*>(&form);
        if (!f) throw ETestKitError(Describe(form) + " is not a TForm");
        hook(*f);
    });
}

TTestSession::~TTestSession() {
    // What the test left behind (an assertion may have ended it early) goes first.
    if (ScreenExists()) {
        while (Screen().CustomFormCount() > 0) Screen().CustomForms(Screen().CustomFormCount() - 1)->Free();
        while (Screen().DataModuleCount() > 0) Screen().DataModules(Screen().DataModuleCount() - 1)->Free();
    }
    DoneApplication();
    Hooks().clear();
    SetModalHook(nullptr);
    SetBackendFactory(nullptr);
    // The installed pointer refers to FClock, a member of this session, so it must be withdrawn
    // before the member is destroyed.
    SetClock(nullptr);
}

THeadlessBackend& TTestSession::Backend() { return Headless(); }

THeadlessBackend& Headless() {
    auto* backend = dynamic_cast<THeadlessBackend*>(&ActiveBackend());
    if (!backend) throw ETestKitError("The session does not run on the headless backend");
    return *backend;
}

// ---- letting the program work ----

void ProcessMessages() {
    // Bounded: a program that keeps posting to itself must not hang the test.
    for (int round = 0; round < 1000; ++round) {
        // Each round handles the queue, lets a modal loop notice a result, and does the idle work.
        // The check for pending messages comes last because the steps before it may post new ones,
        // which then need another round.
        Application().ProcessMessages();
        // The modal loop below a hook cannot look at ModalResult while the hook runs.
        detail::CheckModalClose();
        Application().Idle(false);
        if (!detail::HasPendingMessages()) return;
    }
    throw ETestKitError("The program keeps sending itself messages");
}

void AdvanceClock(std::uint64_t milliseconds) {
    auto* clock = dynamic_cast<TVirtualClock*>(&vcl::Clock());
    if (!clock) throw ETestKitError("AdvanceClock needs a virtual clock");
    // Work already waiting is done first, as it may start timers or move the clock; the target is
    // measured from the tick count after that.
    ProcessMessages();
    std::uint64_t target = clock->TickCount() + milliseconds;
    for (;;) {
        std::optional<std::uint64_t> next = detail::Session().NextDeadline();
        std::uint64_t now = clock->TickCount();
        if (!next || *next > target) break;
        // Jumps exactly to the next deadline. With a 50 ms timer started at tick 1000, advancing
        // by 120 stops at 1050 and 1100, finds 1150 beyond the target 1120, and leaves the last 20
        // ms to the step after the loop. An overdue deadline moves nothing and is just processed.
        if (*next > now) clock->Advance(*next - now);
        ProcessMessages();
        // A deadline that stays in the past belongs to a timer nothing can take.
        std::optional<std::uint64_t> after = detail::Session().NextDeadline();
        if (after && *after <= clock->TickCount() && clock->TickCount() == now) break;
    }
    std::uint64_t now = clock->TickCount();
    // Handlers that wait can themselves move the virtual clock past the target. The comparison
    // keeps the unsigned subtraction from wrapping in that case.
    if (target > now) clock->Advance(target - now);
    ProcessMessages();
}

// ---- finding ----

TControl* FindControl(TComponent& root, const std::string& name) {
    TControl* c = FindIn(root, name);
    if (!c) throw ETestKitError("No control named " + name + " in " + root.ClassName() + " " + root.Name());
    return c;
}

TControl* FindControl(const std::string& name) {
    // The forms are searched in screen order and the first match wins, so a name used on two forms
    // finds the one listed earlier.
    if (ScreenExists())
        for (int i = 0; i < Screen().CustomFormCount(); ++i)
            if (TControl* c = FindIn(*Screen().CustomForms(i), name)) return c;
    throw ETestKitError("No form has a control named " + name);
}

// ---- the mouse ----

TPoint ScreenPoint(TControl* control) {
    if (!control) throw ETestKitError("No control given");
    // Half the client size, rounded down: a client area of 75 x 25 gives the point (37, 12).
    TRect r = control->ClientRect();
    return control->ClientToScreen({r.Width() / 2, r.Height() / 2});
}

TPoint ScreenPoint(TControl* control, TPoint clientPos) {
    if (!control) throw ETestKitError("No control given");
    return control->ClientToScreen(clientPos);
}

void MouseMove(TPoint p) {
    Inject(Pointer(TBackendEventKind::MouseMove, p));
    ProcessMessages();
}

void MouseMove(TControl* control, TPoint clientPos) { MouseMove(ScreenPoint(control, clientPos)); }

void MouseDown(TPoint p, TMouseButton button) {
    // The move comes first, so the program sees the pointer arrive before the button goes down.
    Inject(Pointer(TBackendEventKind::MouseMove, p));
    Inject(Pointer(TBackendEventKind::ButtonDown, p, button, 1));
    ProcessMessages();
}

void MouseUp(TPoint p, TMouseButton button) {
    Inject(Pointer(TBackendEventKind::ButtonUp, p, button));
    ProcessMessages();
}

void Click(TPoint p, TMouseButton button, TShiftState shift) {
    // The whole click is queued before the program runs, with the modifier releases after the
    // button release, so both button events arrive with the modifiers down.
    std::vector<Word> pressed = PressModifiers(shift);
    Inject(Pointer(TBackendEventKind::MouseMove, p));
    Inject(Pointer(TBackendEventKind::ButtonDown, p, button, 1));
    Inject(Pointer(TBackendEventKind::ButtonUp, p, button));
    ReleaseModifiers(pressed);
    ProcessMessages();
}

void Click(TControl* control, TMouseButton button, TShiftState shift) { Click(ScreenPoint(control), button, shift); }

void Click(TControl* control, TPoint clientPos, TMouseButton button, TShiftState shift) {
    Click(ScreenPoint(control, clientPos), button, shift);
}

void Click(const std::string& name, TMouseButton button, TShiftState shift) { Click(FindControl(name), button, shift); }

void DblClick(TPoint p) {
    Inject(Pointer(TBackendEventKind::MouseMove, p));
    Inject(Pointer(TBackendEventKind::ButtonDown, p, mbLeft, 1));
    Inject(Pointer(TBackendEventKind::ButtonUp, p));
    Inject(Pointer(TBackendEventKind::ButtonDown, p, mbLeft, 2));
    Inject(Pointer(TBackendEventKind::ButtonUp, p));
    ProcessMessages();
}

void DblClick(TControl* control) { DblClick(ScreenPoint(control)); }
void DblClick(const std::string& name) { DblClick(FindControl(name)); }

void Drag(TPoint from, TPoint to, TMouseButton button, int steps) {
    // Also keeps the division below from dividing by zero.
    if (steps < 1) steps = 1;
    Inject(Pointer(TBackendEventKind::MouseMove, from));
    Inject(Pointer(TBackendEventKind::ButtonDown, from, button, 1));
    ProcessMessages();
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps the rounding small and lands exactly on the end point.
        // From X 0 to 10 in 4 steps gives 2, 5, 7 and 10. The program handles each move before the
        // next is queued.
        TPoint p{from.X + (to.X - from.X) * i / steps, from.Y + (to.Y - from.Y) * i / steps};
        Inject(Pointer(TBackendEventKind::MouseMove, p));
        ProcessMessages();
    }
    Inject(Pointer(TBackendEventKind::ButtonUp, to, button));
    ProcessMessages();
}

void Wheel(TPoint p, Integer delta) {
    TBackendEvent e = Pointer(TBackendEventKind::Wheel, p);
    e.WheelDelta = delta;
    Inject(e);
    ProcessMessages();
}

void DropFiles(TPoint p, const std::vector<std::string>& files) {
    TBackendEvent e = Pointer(TBackendEventKind::FilesDropped, p);
    e.Files = files;
    Inject(e);
    ProcessMessages();
}

// ---- the keyboard ----

void TypeText(const std::string& text) {
    for (char32_t ch : Utf8ToChars(text)) {
        Word key = 0;
        bool shift = false;
        std::string chars = CharToUtf8(ch);
        if (CharToVirtualKey(ch, key, shift)) {
            // Shift is pressed for this one character only if it is needed and not already held,
            // so a Shift the test holds down survives the typing.
            bool press = shift && !Held(VK_SHIFT);
            if (press) Inject(Key(TBackendEventKind::KeyDown, VK_SHIFT));
            Inject(Key(TBackendEventKind::KeyDown, key, chars));
            Inject(Key(TBackendEventKind::KeyUp, key));
            if (press) Inject(Key(TBackendEventKind::KeyUp, VK_SHIFT));
        } else {
            // VK_PACKET carries a character that has no key; the text travels with the key press.
            Inject(Key(TBackendEventKind::KeyDown, VK_PACKET, chars));
            Inject(Key(TBackendEventKind::KeyUp, VK_PACKET));
        }
        ProcessMessages();
    }
}

void PressKey(Word key, TShiftState shift) {
    std::vector<Word> pressed = PressModifiers(shift);
    // The modifiers just injected are still queued, so HeldModifiers may not report them yet.
    // Adding `shift` makes the text match the state the key will arrive in.
    Inject(Key(TBackendEventKind::KeyDown, key, KeyText(key, shift + HeldModifiers())));
    Inject(Key(TBackendEventKind::KeyUp, key));
    ReleaseModifiers(pressed);
    ProcessMessages();
}

void KeyDown(Word key, TShiftState shift) {
    // The list of pressed modifiers is dropped on purpose: they stay down until KeyUp is called
    // with the same `shift`.
    PressModifiers(shift);
    Inject(Key(TBackendEventKind::KeyDown, key, KeyText(key, shift + HeldModifiers())));
    ProcessMessages();
}

void KeyUp(Word key, TShiftState shift) {
    Inject(Key(TBackendEventKind::KeyUp, key));
    // The reverse of the order in PressModifiers. Any listed modifier that is held gets released,
    // whichever call pressed it.
    const std::pair<TShiftStateItem, Word> modifiers[] = {{ssAlt, VK_MENU}, {ssCtrl, VK_CONTROL}, {ssShift, VK_SHIFT}};
    for (auto [item, k] : modifiers)
        if (shift.Contains(item) && Held(k)) Inject(Key(TBackendEventKind::KeyUp, k));
    ProcessMessages();
}

// ---- the system ----

void DeactivateApp() {
    TBackendEvent e;
    e.Kind = TBackendEventKind::FocusOut;
    Inject(e);
    ProcessMessages();
}

void ActivateApp(TCustomForm* form) {
    TBackendEvent e;
    e.Kind = TBackendEventKind::FocusIn;
    // Without a form, or with one that has no window yet, the event keeps its default window.
    if (form && form->HandleAllocated()) e.Window = HandleValue(form->Handle());
    Inject(e);
    ProcessMessages();
}

// ---- modal forms ----

void WhenModal(std::function<void(TForm& form)> hook) { Hooks().push_back(std::move(hook)); }

int PendingModalHooks() { return static_cast<int>(Hooks().size()); }

// ---- capture ----

THeadlessWindow* WindowOf(TCustomForm* form) {
    if (!form || !form->HandleAllocated()) return nullptr;
    return Headless().FindWindow(HandleValue(form->Handle()));
}

cairo_surface_t* CaptureFormSurface(TCustomForm* form) {
    // Painting has to happen before the pixels are copied, and the window is looked up afterwards
    // because handling messages can change it.
    ProcessMessages();
    THeadlessWindow* window = WindowOf(form);
    if (!window) throw ETestKitError("The form has no window to capture");
    return Headless().CaptureWindow(*window);
}

cairo_surface_t* CaptureScreenSurface() {
    ProcessMessages();
    return Headless().CaptureScreen();
}

namespace {
void WritePng(cairo_surface_t* surface, const std::string& path) {
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    // This function takes over the surface and destroys it before looking at the status, so a
    // failed write does not leak it.
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw ETestKitError("Cannot write " + path + ": " + cairo_status_to_string(status));
}
} // namespace

void CaptureForm(TCustomForm* form, const std::string& pngPath) { WritePng(CaptureFormSurface(form), pngPath); }

void CaptureScreen(const std::string& pngPath) { WritePng(CaptureScreenSurface(), pngPath); }

// The reference points into the running backend, so it must not be kept beyond the session; the
// same holds for AttentionLog.
const std::vector<UINT>& BeepLog() { return Headless().BeepLog(); }

const std::vector<THeadlessBackend::TAttentionRecord>& AttentionLog() { return Headless().AttentionLog(); }

} // namespace vcl::testkit
