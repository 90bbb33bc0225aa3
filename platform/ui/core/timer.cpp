/*
 * Keeps one window-less timer in step with the component's settings: the constructor, the setters
 * and Loaded all end in UpdateTimer, which drops the running timer and starts a fresh one if the
 * settings allow it.
 */
#include "ui/core/timer.h"

#include "ui/core/application.h"
#include "ui/core/detail/session.h"
#include "ui/core/queue.h"

namespace vcl {

TTimer::TTimer(TComponent* owner) : TComponent(owner) { UpdateTimer(); }

TTimer::~TTimer() { Stop(); }

void TTimer::SetEnabled(bool value) {
    if (FEnabled == value) return;
    FEnabled = value;
    UpdateTimer();
}

void TTimer::SetInterval(Cardinal value) {
    if (FInterval == value) return;
    FInterval = value;
    UpdateTimer();
}

void TTimer::Loaded() {
    TComponent::Loaded();
    UpdateTimer();
}

void TTimer::Stop() {
    // Once the session has ended there is nothing to stop, so only the stored id is cleared.
    if (FTimerId && detail::HasSession()) KillTimer(nullptr, FTimerId);
    FTimerId = 0;
}

void TTimer::UpdateTimer() {
    Stop();
    // Timers tick only in the running program, not while designed or being read.
    if (!FEnabled || FInterval == 0 || IsDesigning() || IsLoading()) return;
    FTimerId = SetTimer(nullptr, 0, FInterval, [this] {
        try {
            Timer();
        } catch (const Exception&) {
            Application().HandleException(this);
        }
    });
}

void TTimer::Timer() { OnTimer(this); }

} // namespace vcl
