#pragma once
// TTimer: OnTimer every Interval milliseconds of Clock() while Enabled. The ticks arrive as
// WM_TIMER messages through the message loop, so they fire only while the program handles
// messages (Run, a modal form, ProcessMessages).

#include "rtl/component.h"
#include "ui/core/wintypes.h"

namespace vcl {

class TTimer : public TComponent {
    VCL_CLASS(TTimer, TComponent)
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    // 0 stops the timer (while keeping Enabled).
    Cardinal Interval() const { return FInterval; }
    void SetInterval(Cardinal value);

    TNotifyEvent OnTimer;
    const TNotifyEvent& GetOnTimer() const { return OnTimer; }
    void SetOnTimer(const TNotifyEvent& e) { OnTimer = e; }

    static void Publish(TPublisher<TTimer>& p) {
        p.Property("Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true);
        p.Property("Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000);
        p.Property("OnTimer", &TTimer::GetOnTimer, &TTimer::SetOnTimer);
    }

protected:
    // Fires OnTimer; an exception goes to Application.HandleException.
    virtual void Timer();
    void Loaded() override;

private:
    void UpdateTimer();
    void Stop();

    bool FEnabled = true;
    Cardinal FInterval = 1000;
    UINT FTimerId = 0;
};

} // namespace vcl
