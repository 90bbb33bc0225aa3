/*
 * Checks the replaceable clock behind Now, Date, Time, Sleep and GetTickCount. The virtual tests
 * install a scoped clock, move it by hand and compare ticks with formatted time, so no real time
 * has to pass. The scoped object must stay alive while those functions are called, because the
 * system clock is back in charge once it is destroyed. The system clock tests use an instance of
 * their own and compare it with time() under a temporary TZ.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "rtl/clock.h"
#include "rtl/datetime.h"

using namespace vcl;

namespace {

// Comparing text cut to milliseconds keeps the tests independent of the last bits of a double.
String Stamp(TDateTime value) { return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", value); }

// Sets TZ for one test and restores it afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        if (const char* old = std::getenv("TZ")) FOld = old;
        setenv("TZ", tz, 1);
        // Makes the C library reread TZ, so local time conversions follow the new zone.
        tzset();
    }
    ~ScopedTimeZone() {
        if (FOld) setenv("TZ", FOld->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> FOld;
};

// TDateTime of the current UTC time, from time() rather than the clock under test.
TDateTime UtcNow() { return static_cast<TDateTime>(std::time(nullptr)) / SecsPerDay + 25569; }

} // namespace

TEST(VirtualClock, AdvancingMovesTicksAndNowByTheSameMilliseconds) {
    // Half a second before midnight on the last day of a month, so one second changes the day and
    // the month.
    TScopedVirtualClock clock(EncodeDate(2024, 1, 31) + EncodeTime(23, 59, 59, 500));
    const TDateTime before = Now();
    const std::uint64_t ticks = GetTickCount();

    clock->Advance(1000);
    EXPECT_EQ(GetTickCount() - ticks, 1000u);
    EXPECT_EQ(Stamp(Now()), "2024-02-01 00:00:00.500");
    EXPECT_NEAR((Now() - before) * SecsPerDay, 1.0, 1e-6);

    // Many small steps add up exactly, with no drift from summing fractions of a day.
    for (int i = 0; i < 86400; ++i) clock->Advance(1000);
    EXPECT_EQ(Stamp(Now()), "2024-02-02 00:00:00.500");
    // 86,400 steps of 1000 ms plus the first 1000 ms.
    EXPECT_EQ(GetTickCount() - ticks, 86401000u);
}

TEST(VirtualClock, SleepAdvancesInsteadOfWaiting) {
    TScopedVirtualClock clock(EncodeDate(2024, 6, 15) + EncodeTime(10, 0, 0, 0));
    const std::uint64_t ticks = GetTickCount();
    Sleep(5 * 60 * 1000);
    EXPECT_EQ(GetTickCount() - ticks, 300000u);
    EXPECT_EQ(Stamp(Now()), "2024-06-15 10:05:00.000");
    EXPECT_EQ(Stamp(Date()), "2024-06-15 00:00:00.000");
    EXPECT_EQ(FormatDateTime("hh:nn", Time()), "10:05");
}

TEST(VirtualClock, SetNowChangesTheTimeButNotTheTicks) {
    TScopedVirtualClock clock(EncodeDate(2024, 6, 15));
    clock->Advance(5000);
    clock->SetNow(EncodeDate(2030, 1, 1) + EncodeTime(8, 0, 0, 0));
    // The ticks begin at 0 with the virtual clock, so 5000 is the Advance alone.
    EXPECT_EQ(GetTickCount(), 5000u);
    EXPECT_EQ(Stamp(Now()), "2030-01-01 08:00:00.000");
    clock->Advance(250);
    EXPECT_EQ(Stamp(Now()), "2030-01-01 08:00:00.250");
    EXPECT_EQ(GetTickCount(), 5250u);
}

TEST(VirtualClock, TimeRunsForwardBefore1899Too) {
    // -1.25 is 1899-12-29 06:00; eighteen hours later is serial 0.
    TScopedVirtualClock clock(-1.25);
    clock->Advance(18 * 3600 * 1000);
    EXPECT_EQ(Now(), 0.0);
    clock->Advance(6 * 3600 * 1000);
    EXPECT_EQ(Now(), 0.25);
    clock->SetNow(EncodeDate(1800, 1, 1));
    // 36 hours from midnight on 1 January is noon on 2 January, here with a negative serial.
    clock->Advance(36 * 3600 * 1000);
    EXPECT_EQ(Stamp(Now()), "1800-01-02 12:00:00.000");
}

TEST(Clock, TheScopedClockIsRemovedAtTheEndOfItsScope) {
    {
        TScopedVirtualClock clock(EncodeDate(2000, 1, 1));
        EXPECT_EQ(&Clock(), &*clock);
        EXPECT_EQ(Now(), EncodeDate(2000, 1, 1));
    }
    EXPECT_NE(dynamic_cast<TSystemClock*>(&Clock()), nullptr);
    EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

TEST(SystemClock, NowIsTheLocalTime) {
    TSystemClock clock;
    {
        ScopedTimeZone utc("UTC0");
        // UtcNow has whole seconds and is read after the clock, hence the 2 seconds of slack.
        EXPECT_NEAR((clock.Now() - UtcNow()) * SecsPerDay, 0.0, 2.0);
    }
    {
        // Three hours east of Greenwich (POSIX counts west as positive).
        ScopedTimeZone east("XYZ-3");
        EXPECT_NEAR((clock.Now() - UtcNow()) * SecsPerDay, 3 * 3600.0, 2.0);
    }
}

TEST(SystemClock, TicksNeverGoBackAndSleepWaits) {
    TSystemClock clock;
    const std::uint64_t start = clock.TickCount();
    std::uint64_t last = start;
    for (int i = 0; i < 1000; ++i) {
        const std::uint64_t now = clock.TickCount();
        ASSERT_GE(now, last);
        last = now;
    }
    clock.Sleep(20);
    EXPECT_GE(clock.TickCount() - start, 20u);
}
