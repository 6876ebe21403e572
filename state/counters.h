// Counters the door raises stop at their type's largest value instead of
// wrapping, and counts kept as text read within 32 bits.
#pragma once
#include <cstdint>
#include <limits>

// `value` + `by`, held within T's range: counter = SaturatedAdd(counter, 1).
// (By value: the records' counters are packed fields, which no reference may
// bind to.)
template <typename T>
T SaturatedAdd(T value, long long by) {
    long long sum = static_cast<long long>(value) + by;
    if (sum > static_cast<long long>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    if (sum < static_cast<long long>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    return static_cast<T>(sum);
}

// A decimal count as stored in the slot and record files: leading blanks, a
// sign and digits, held within 32 bits; a text that is no number gives 0.
int32_t CountFromText(const char* text);
// The count plus one (this failure), stopping at the largest 32-bit value.
int32_t CountPlusOne(const char* text);
