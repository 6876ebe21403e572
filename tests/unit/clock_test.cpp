// The clock: local time honours TZ and formats in English whatever the
// locale; the one wait sleeps to the next second and wakes for input,
// signals and watched descriptors.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/signals.h"
#include "platform/wait.h"

namespace {

constexpr int32_t kTuesdayMorning = 1797946369;  // 2026-12-22 13:32:49 UTC

TEST(Clock, LocalTimeAndItsFormat) {
    setenv("TZ", "EST5", 1);
    tzset();
    std::setlocale(LC_ALL, "C.UTF-8");
    struct tm local {};
    LocalTime(kTuesdayMorning, &local);
    EXPECT_EQ(local.tm_hour, 8);
    EXPECT_EQ(local.tm_min, 32);
    char text[100];
    size_t n = FormatLocalTime(text, sizeof text, "%A; %B %d, %Y at %I:%M %p", kTuesdayMorning);
    EXPECT_STREQ(text, "Tuesday; December 22, 2026 at 08:32 AM");
    EXPECT_EQ(n, std::strlen(text));
    // Too small a buffer gives an empty text, never a cut one.
    char tiny[8];
    EXPECT_EQ(FormatLocalTime(tiny, sizeof tiny, "%A; %B", kTuesdayMorning), 0u);
    EXPECT_STREQ(tiny, "");
}

// A virtual clock for the waits below, started just after a whole second.
class VirtualClock : public ::testing::Test {
  protected:
    void SetUp() override {
        StartVirtualClock(kTuesdayMorning);
    }
    void TearDown() override {
        StopVirtualClock();
    }
    // Milliseconds the clock moved while `wait` ran.
    template <class Wait>
    int64_t Took(Wait wait) {
        int64_t start = MonotonicMillis();
        wait();
        return MonotonicMillis() - start;
    }
};

// An idle wait sleeps until just past the clock's next whole second, or an
// earlier deadline; the line's input ends WaitForInput at once but not
// WaitUntil.
TEST_F(VirtualClock, WaitEndsAtTheNextSecondADeadlineOrTheLine) {
    AdvanceClock(250);
    EXPECT_EQ(Took([] { WaitForInput(); }), 760);
    EXPECT_EQ(NowSeconds(), kTuesdayMorning + 1);
    EXPECT_EQ(Took([] { WaitForInput(MonotonicMillis() + 30); }), 30);
    EXPECT_EQ(Took([] { WaitForInput(MonotonicMillis() - 5); }), 0) << "a deadline passed";

    int wake[2];
    ASSERT_EQ(pipe(wake), 0);
    SetLineWakeFd(wake[0]);
    ASSERT_EQ(write(wake[1], "x", 1), 1);
    EXPECT_EQ(Took([] { WaitForInput(); }), 0) << "the line's input ends the wait at once";
    EXPECT_EQ(Took([] { WaitUntil(MonotonicMillis() + 40); }), 40)
        << "input does not cut a Delay short";
    SetLineWakeFd(-1);
    close(wake[0]);
    close(wake[1]);
}

// On the real clock the wait does sleep, for its deadline and no longer.
TEST(Clock, RealWaitSleepsUntilItsDeadline) {
    // The wait ends at the next whole second too: begin well before one.
    while (MillisToNextSecond() < 100) usleep(1000);
    int64_t start = MonotonicMillis();
    WaitForInput(start + 30);
    int64_t waited = MonotonicMillis() - start;
    EXPECT_GE(waited, 29);
    EXPECT_LT(waited, 500);
}

// A signal and a further descriptor both end a wait at once, and so does
// something due sooner.
TEST_F(VirtualClock, SignalsAndWatchedDescriptorsWakeTheWait) {
    InstallSignalHandlers();
    for (int round = 0; round < 2; ++round) {
        raise(SIGWINCH);
        EXPECT_EQ(Took([] { WaitUntil(MonotonicMillis() + 5000); }), 0);
        EXPECT_TRUE(ResizeSignalled());
        EXPECT_EQ(Took([] { WaitUntil(MonotonicMillis() + 50); }), 50) << "the wake-up drained";
    }

    // A further descriptor: its handler runs from inside WaitForInput (not
    // Delay's wait) with what it became; asked for, writable counts as well.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    static int calls, lastEvents;
    calls = lastEvents = 0;
    ASSERT_TRUE(WaitAddFd(pipeFds[0], false, [](int fd, int events) {
        char c;
        if (events & kWaitReadable) {
            EXPECT_EQ(read(fd, &c, 1), 1);
        }
        ++calls;
        lastEvents = events;
    }));
    ASSERT_EQ(write(pipeFds[1], "w", 1), 1);
    EXPECT_EQ(Took([] { WaitUntil(MonotonicMillis() + 40); }), 40);
    EXPECT_EQ(calls, 0) << "Delay leaves it for the next key wait";
    EXPECT_EQ(Took([] { WaitForInput(); }), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastEvents, kWaitReadable);
    WaitRemoveFd(pipeFds[0]);
    ASSERT_EQ(write(pipeFds[1], "w", 1), 1);
    WaitForInput(MonotonicMillis() + 20);
    EXPECT_EQ(calls, 1) << "no handler once removed";

    ASSERT_TRUE(WaitAddFd(pipeFds[1], true, [](int, int events) {
        ++calls;
        lastEvents = events;
        WaitChangeFd(0, false);  // an unknown descriptor changes nothing
    }));
    EXPECT_EQ(Took([] { WaitForInput(MonotonicMillis() + 1000); }), 0);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(lastEvents, kWaitWritable);
    WaitChangeFd(pipeFds[1], false);
    EXPECT_EQ(Took([] { WaitForInput(MonotonicMillis() + 40); }), 40)
        << "no longer asked for writable";
    WaitRemoveFd(pipeFds[1]);
    close(pipeFds[0]);
    close(pipeFds[1]);

    // Something due sooner shortens the wait.
    SetWaitDueHook([] { return 30; });
    EXPECT_EQ(Took([] { WaitForInput(); }), 30);
    SetWaitDueHook(nullptr);
}

}  // namespace
