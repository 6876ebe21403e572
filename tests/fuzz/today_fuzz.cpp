// today.usr of any bytes through the day's test: with an even first byte the
// rest follows today's date line, so that the entries are read.
#include <ctime>

#include "puzzles/daily_limit.h"
#include "tests/fuzz/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    fuzz::Begin();
    std::strcpy(door.callerName, "ANN");
    std::string text;
    if (data[0] % 2 == 0) {
        char date[16];
        time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        strftime(date, sizeof date, "%m/%d/%y\r\n", &local);
        text = date;
    }
    text.append(reinterpret_cast<const char*>(data + 3), size - 3);
    fuzz::WriteFile("today.usr", text.data(), text.size());
    int result = DailyLimitResult(1 + data[1] % 25, static_cast<int8_t>(data[2]));
    fuzz::Check(result >= -1 && result <= 2, "a result of the day's test");
    return 0;
}
