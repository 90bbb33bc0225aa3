#pragma once
// The one clock: Now, Date, Time, GetTickCount, Sleep and timers all read it, so that
// tests can install a virtual clock and run a five-minute wait in milliseconds.

#include <cstdint>

#include "rtl/types.h"

namespace vcl {

class TClock {
public:
    virtual ~TClock() = default;
    // Local date and time.
    virtual TDateTime Now() = 0;
    // Milliseconds since an arbitrary start; never goes backwards.
    virtual std::uint64_t TickCount() = 0;
    virtual void Sleep(Cardinal milliseconds) = 0;
};

// The system clock: local time, CLOCK_MONOTONIC ticks, a real sleep.
class TSystemClock : public TClock {
public:
    TDateTime Now() override;
    std::uint64_t TickCount() override;
    void Sleep(Cardinal milliseconds) override;
};

// A clock that moves only when told: Sleep advances it instead of waiting.
class TVirtualClock : public TClock {
public:
    explicit TVirtualClock(TDateTime start = 0);
    TDateTime Now() override;
    std::uint64_t TickCount() override { return FTicks; }
    void Sleep(Cardinal milliseconds) override { Advance(milliseconds); }

    // Sets the local time; the tick count goes on from where it is.
    void SetNow(TDateTime now) {
        FNow = now;
        FTicksAtNow = FTicks;
    }
    // Moves the tick count and Now() forward by the same number of milliseconds.
    void Advance(std::uint64_t milliseconds);

private:
    TDateTime FNow = 0;
    std::uint64_t FTicks = 0;
    std::uint64_t FTicksAtNow = 0;
};

// The clock in use (the system clock unless a test installed another).
TClock& Clock();
// Installs `clock` (not owned) or, with null, the system clock again.
void SetClock(TClock* clock);

// Installs a virtual clock for the lifetime of this object.
class TScopedVirtualClock {
public:
    explicit TScopedVirtualClock(TDateTime start = 0) : FClock(start) { SetClock(&FClock); }
    ~TScopedVirtualClock() { SetClock(nullptr); }
    TVirtualClock& operator*() { return FClock; }
    TVirtualClock* operator->() { return &FClock; }

private:
    TVirtualClock FClock;
};

std::uint64_t GetTickCount();
void Sleep(Cardinal milliseconds);

} // namespace vcl
