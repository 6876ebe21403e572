// Lines of the puzzle store's files cut to their widths, counts that are no
// number read as 0.
#include "puzzles/stored_lines.h"

#include <cstring>

namespace {

char zeroCount[] = "0";

}  // namespace

char* StoredText(char* line, size_t width) {
    if (strnlen(line, width + 1) > width) line[width] = '\0';
    return line;
}

char* StoredNumber(char* line) {
    const char* at = line;
    while (*at == ' ' || *at == '\t') ++at;
    if (*at == '-' || *at == '+') ++at;
    if (*at < '0' || *at > '9') return zeroCount;
    return StoredText(line, kStoredNumberWidth);
}
