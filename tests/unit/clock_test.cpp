// The clock: local time honours TZ and formats in English whatever the
// locale; the one wait is bounded to 50 ms and ends early for the line.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

TEST(Clock, WaitIsBoundedAndTheLineWakesIt) {
    int64_t start = MonotonicMillis();
    WaitForInput(1000);  // at most 50 ms at a time
    int64_t waited = MonotonicMillis() - start;
    EXPECT_GE(waited, 45);
    EXPECT_LT(waited, 500);

    int wake[2];
    ASSERT_EQ(pipe(wake), 0);
    SetLineWakeFd(wake[0]);
    ASSERT_EQ(write(wake[1], "x", 1), 1);
    start = MonotonicMillis();
    WaitForInput(50);
    EXPECT_LT(MonotonicMillis() - start, 30) << "the line's input ends the wait at once";
    // Sleeping is not cut short by input.
    start = MonotonicMillis();
    SleepMillis(40);
    EXPECT_GE(MonotonicMillis() - start, 39);
    SetLineWakeFd(-1);
    close(wake[0]);
    close(wake[1]);
}

}  // namespace
