#pragma once
// The test kit: drives the program through the real message path of the headless backend.
// Every input call injects the events a user would cause and then lets the program handle
// them (ProcessMessages and one idle pass), so a test reads like what a user does:
//
//   vcl::testkit::TTestSession session;              // fresh application, virtual clock
//   auto* form = new TForm(nullptr);  ...  form->Show();
//   testkit::Click(form->FindComponent("Edit1"));    // at the control's centre
//   testkit::TypeText("Smith");
//   testkit::PressKey(VK_TAB, {ssShift});
//   testkit::WhenModal([](TForm& f) {                // when the next form goes modal
//       testkit::Click(testkit::FindControl(f, "OK"));
//   });
//   int result = dialog->ShowModal();
//
// Errors of the kit itself (no hook for a modal form, a control that is not found, a loop
// that waits for input that never comes) raise ETestKitError, which no message loop
// swallows.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/headless/headless.h"
#include "rtl/clock.h"
#include "ui/forms/form.h"

namespace vcl::testkit {

class ETestKitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One test's world: a fresh application on a headless backend with a virtual screen, a
// virtual clock (starting at 2000-01-03 09:00 unless told otherwise) and no modal hooks.
// The destructor frees the forms and data modules that are left (a test that frees its
// forms itself must do so before the session ends), then the application, and restores
// the clock.
class TTestSession {
public:
    explicit TTestSession(TSize screen = {1024, 768});
    TTestSession(TSize screen, TDateTime start);
    ~TTestSession();
    TTestSession(const TTestSession&) = delete;
    TTestSession& operator=(const TTestSession&) = delete;

    THeadlessBackend& Backend();
    TVirtualClock& Clock() { return FClock; }

private:
    TVirtualClock FClock;
};

// The running session's headless backend (ETestKitError when another backend runs).
THeadlessBackend& Headless();

// ---- letting the program work ----
// Handles every waiting message, then one idle pass (mouse enter and leave, hints,
// OnIdle), until nothing waits.
void ProcessMessages();
// Moves the virtual clock on by `milliseconds`, stopping at each timer that falls due on
// the way so that every tick is handled in order (a 50 ms timer fires 20 times in a
// second).
void AdvanceClock(std::uint64_t milliseconds);

// ---- finding controls ----
// The component named `name` owned by `root` or, depth first, by one of its components;
// ETestKitError when there is none or it is not a control.
TControl* FindControl(TComponent& root, const std::string& name);
// The same over the forms on the screen, the most recently focused first.
TControl* FindControl(const std::string& name);

// ---- the mouse ----
// Points are screen coordinates unless a control is given: then they are in its client
// coordinates, and without a point its centre is meant.
TPoint ScreenPoint(TControl* control);
TPoint ScreenPoint(TControl* control, TPoint clientPos);
void MouseMove(TPoint screenPos);
void MouseMove(TControl* control, TPoint clientPos);
void MouseDown(TPoint screenPos, TMouseButton button = mbLeft);
void MouseUp(TPoint screenPos, TMouseButton button = mbLeft);
// Moves there, presses and releases; never counts as the second click of a double click.
void Click(TPoint screenPos, TMouseButton button = mbLeft, TShiftState shift = {});
void Click(TControl* control, TMouseButton button = mbLeft, TShiftState shift = {});
void Click(TControl* control, TPoint clientPos, TMouseButton button = mbLeft, TShiftState shift = {});
void Click(const std::string& name, TMouseButton button = mbLeft, TShiftState shift = {});
void DblClick(TPoint screenPos);
void DblClick(TControl* control);
void DblClick(const std::string& name);
// Presses at `from`, moves to `to` in `steps` moves and releases there.
void Drag(TPoint from, TPoint to, TMouseButton button = mbLeft, int steps = 4);
void Wheel(TPoint screenPos, Integer delta);
void DropFiles(TPoint screenPos, const std::vector<std::string>& files);

// ---- the keyboard ----
// Types the text character by character, with Shift for capitals and symbols; characters
// without a key of their own arrive as text only.
void TypeText(const std::string& text);
// Presses and releases `key` with the modifiers of `shift` held.
void PressKey(Word key, TShiftState shift = {});
// Presses the modifiers of `shift` that are not down, then `key`.
void KeyDown(Word key, TShiftState shift = {});
// Releases `key`, then the modifiers of `shift`.
void KeyUp(Word key, TShiftState shift = {});

// ---- the system around the program ----
// Another program takes the focus, and gives it back (to `form`, or to the window that
// had it).
void DeactivateApp();
void ActivateApp(TCustomForm* form = nullptr);

// ---- modal forms ----
// Queues a hook for the next form shown modally; hooks run in the order queued, one per
// form, also for forms opened from inside a hook. The hook acts (clicks, types, sets
// ModalResult); a form it leaves open keeps waiting, and a loop that can never end raises
// ETestKitError.
void WhenModal(std::function<void(TForm& form)> hook);
// Hands modal forms to the queued hooks. TTestSession does this itself; a program that
// drives its own headless run without a session (a scripted tour) calls it once.
void UseModalHooks();
int PendingModalHooks();

// ---- what the user saw and heard ----
// PNG files of a form's window (frame included; transparent outside its shape) and of the
// whole screen. Pending painting is done first.
void CaptureForm(TCustomForm* form, const std::string& pngPath);
void CaptureScreen(const std::string& pngPath);
// The same as surfaces the caller destroys with cairo_surface_destroy.
cairo_surface_t* CaptureFormSurface(TCustomForm* form);
cairo_surface_t* CaptureScreenSurface();
const std::vector<UINT>& BeepLog();
const std::vector<THeadlessBackend::TAttentionRecord>& AttentionLog();
// The headless window of a form (null before its window exists).
THeadlessWindow* WindowOf(TCustomForm* form);

} // namespace vcl::testkit
