// The default lines of a new or short slot file.
#include "puzzles/slot_fields.h"

#include <cstdio>

size_t DefaultSlotLines(int from, int to, char* out, size_t size) {
    size_t at = 0;
    if (size > 0) out[0] = '\0';
    for (int i = from; i < to && i < kSlotLines; i++) {
        int n = std::snprintf(out + at, size - at, "%s\r\n", kSlotFields[i].byDefault);
        if (n < 0 || static_cast<size_t>(n) >= size - at) break;
        at += static_cast<size_t>(n);
    }
    return at;
}
