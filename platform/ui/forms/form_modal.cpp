// TCustomForm::ShowModal: the nested message loop of a modal form.

#include <algorithm>
#include <vector>

#include "ui/controls/detail/controls_internal.h"
#include "ui/core/application.h"
#include "ui/core/detail/session.h"
#include "ui/core/screen.h"
#include "ui/core/windows.h"
#include "ui/forms/form.h"

namespace vcl {

namespace detail {
void RunModalHook(TCustomForm& form);

namespace {
// The innermost modal form is at the back; a ShowModal called from a handler of a modal form
// pushes on top of it.
std::vector<TCustomForm*>& ModalStack() {
    static std::vector<TCustomForm*> stack;
    return stack;
}

// Disables every visible, enabled top-level window but `keep`; returns them.
std::vector<HWND> DisableTaskWindows(HWND keep) {
    std::vector<HWND> disabled;
    // Iterates over a copy, because EnableWindow sends messages whose handlers may create or
    // destroy windows.
    std::vector<HWND> tops = Session().TopLevel;
    for (HWND t : tops)
        if (t != keep && IsWindowVisible(t) && IsWindowEnabled(t)) {
            EnableWindow(t, false);
            // Only windows disabled here are recorded, so nested loops undo just their own work:
            // if form B disabled A and then shows C modally, C's list holds B but not A, and A
            // stays disabled when C closes.
            disabled.push_back(t);
        }
    return disabled;
}

void EnableTaskWindows(const std::vector<HWND>& windows) {
    for (HWND t : windows)
        if (IsWindow(t)) EnableWindow(t, true);
}
} // namespace

// FModalClosed keeps an accepted result from being put through CloseModal again when the loop in
// ShowModal sees it.
void CheckModalClose() {
    auto& stack = ModalStack();
    if (stack.empty()) return;
    TCustomForm* form = stack.back();
    if (form->FModalResult != mrNone && !form->FModalClosed) form->CloseModal();
}
} // namespace detail

int TCustomForm::ShowModal() {
    if (detail::IsDragging()) detail::CancelDrag();
    if (Visible() || !Enabled() || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
        throw EInvalidOperation("Cannot make a visible window modal");
    if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE);
    ReleaseCapture();
    EnsureCreated();
    FFormState.Include(fsModal);
    detail::ModalStack().push_back(this);
    HWND activeWindow = GetActiveWindow();
    TCustomForm* savedFocus = Screen().FocusedForm();
    TCursor savedCursor = Screen().Cursor();
    Screen().SetCursor(crDefault);
    Application().ModalStarted();
    std::vector<HWND> disabled = detail::DisableTaskWindows(Handle());
    TAliveGuard alive(*this);
    int result = mrNone;

    struct TRestore {
        // Runs on every way out, exceptions included. The other windows are enabled before
        // SetActiveWindow, as a disabled window should not become active, and the form is touched
        // only while Alive says it still exists.
        TCustomForm* Form;
        TAliveGuard& Alive;
        std::vector<HWND>& Disabled;
        // A reference, so that clearing activeWindow at the end of ShowModal cancels the
        // reactivation here.
        HWND& ActiveWindow;
        TCustomForm* SavedFocus;
        TCursor SavedCursor;
        ~TRestore() {
            if (Alive.Alive()) Form->Hide();
            detail::EnableTaskWindows(Disabled);
            if (ScreenExists()) {
                Screen().SetFocusedForm(SavedFocus && Screen().IndexOfForm(SavedFocus) >= 0 ? SavedFocus : nullptr);
                Screen().SetCursor(SavedCursor);
            }
            if (ActiveWindow && IsWindow(ActiveWindow)) SetActiveWindow(ActiveWindow);
            auto& stack = detail::ModalStack();
            stack.erase(std::remove(stack.begin(), stack.end(), Form), stack.end());
            if (Alive.Alive()) Form->FFormState.Exclude(fsModal);
            if (ApplicationExists()) Application().ModalFinished();
        }
    } restore{this, alive, disabled, activeWindow, savedFocus, savedCursor};

    // The form counts as focused from the start: its activation is the CM_ACTIVATE below.
    Screen().SetFocusedForm(this);
    Show();
    SendMessage(Handle(), CM_ACTIVATE);
    // Reset after showing and activation, so a result set by handlers during those steps is
    // dropped.
    FModalResult = mrNone;
    FModalClosed = false;
    bool hooked = false;
    for (;;) {
        if (!hooked && !detail::HasPendingMessages()) {
            hooked = true;
            detail::RunModalHook(*this);
            if (!alive.Alive()) return mrNone;
        }
        // Skipped when the hook has already set a result, since HandleMessage could wait for input
        // that never comes.
        if (FModalResult == mrNone) Application().HandleMessage();
        if (!alive.Alive()) return mrNone;
        if (Application().Terminated()) {
            FModalResult = mrCancel;
            break;
        }
        if (FModalResult != mrNone) {
            if (!FModalClosed) CloseModal();
            if (!alive.Alive()) return mrNone;
            // CloseModal may have put the result back to mrNone, in which case the loop goes on.
            if (FModalResult != mrNone) break;
        }
    }
    result = FModalResult;
    SendMessage(Handle(), CM_DEACTIVATE);
    // If another window has become active by now, the earlier one is not brought back over it.
    if (GetActiveWindow() != Handle()) activeWindow = nullptr;
    return result;
}

} // namespace vcl
