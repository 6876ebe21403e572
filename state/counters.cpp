// Counts kept as decimal text, read within 32 bits.
#include "state/counters.h"

#include <cstdlib>

int32_t CountFromText(const char* text) {
    if (text == nullptr) return 0;
    // Reading stops at the first character that is no digit, so "12x" gives 12. Numbers too big
    // even for long long come back as its limits and are clamped below.
    long long value = std::strtoll(text, nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t CountPlusOne(const char* text) {
    return SaturatedAdd(CountFromText(text), 1);
}
