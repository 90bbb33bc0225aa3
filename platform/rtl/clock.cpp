/*
 * Supplies the time behind the global GetTickCount and Sleep: calls go to the installed clock, or
 * to the system clock when none is installed. The virtual clock keeps a base time with the tick
 * count at which it was set, and derives the current time from the ticks passed since.
 */
#include "rtl/clock.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <ctime>

#include "rtl/datetime.h"

namespace vcl {

namespace {

// Not owned: an installed clock must stay alive until it is replaced. The release store and
// acquire load let a thread that sees the pointer also see the finished object.
std::atomic<TClock*> gClock{nullptr};

TSystemClock& SystemClock() {
    // Built on first use, so it also works for callers that run during static initialization.
    static TSystemClock clock;
    return clock;
}

} // namespace

TDateTime TSystemClock::Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    // A leap second (tm_sec 60) is shown as the last second of its minute.
    const Word sec = static_cast<Word>(local.tm_sec > 59 ? 59 : local.tm_sec);
    // tm counts years from 1900 and months from 0: 124 and 0 mean January 2024.
    const TDateTime date = EncodeDate(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                                      static_cast<Word>(local.tm_mday));
    const TDateTime time = EncodeTime(static_cast<Word>(local.tm_hour), static_cast<Word>(local.tm_min), sec,
                                      static_cast<Word>(ts.tv_nsec / 1000000));
    return ComposeDateTime(date, time);
}

std::uint64_t TSystemClock::TickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 5 s and 250000000 ns give 5250.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

void TSystemClock::Sleep(Cardinal milliseconds) {
    // Split so that the nanoseconds stay below one second, as nanosleep requires: 1500 becomes 1 s
    // and 500000000 ns.
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal cuts nanosleep short; sleep the rest.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

TVirtualClock::TVirtualClock(TDateTime start) : FNow(start) {}

TDateTime TVirtualClock::Now() {
    // FNow is not moved by Advance. Three advances of 1000 are added as one 3000, so rounding does
    // not build up.
    const std::uint64_t elapsed = FTicks - FTicksAtNow;
    if (elapsed == 0) return FNow;
    const TTimeStamp start = DateTimeToTimeStamp(FNow);
    // Day numbers below 1 bypass the millisecond count and add a plain fraction of a day.
    if (start.Date < 1) return FNow + static_cast<TDateTime>(elapsed) / MSecsPerDay;
    // Whole milliseconds, so that a second of ticks is exactly a second of Now().
    const TTimeStamp now = MSecsToTimeStamp(TimeStampToMSecs(start) + static_cast<Int64>(elapsed));
    // DateDelta turns the time stamp's day number back into a TDateTime day.
    return ComposeDateTime(now.Date - DateDelta, static_cast<TDateTime>(now.Time) / MSecsPerDay);
}

void TVirtualClock::Advance(std::uint64_t milliseconds) { FTicks += milliseconds; }

TClock& Clock() {
    TClock* clock = gClock.load(std::memory_order_acquire);
    return clock ? *clock : SystemClock();
}

void SetClock(TClock* clock) { gClock.store(clock, std::memory_order_release); }

std::uint64_t GetTickCount() { return Clock().TickCount(); }

void Sleep(Cardinal milliseconds) { Clock().Sleep(milliseconds); }

} // namespace vcl
