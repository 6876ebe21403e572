// Cutting a file's text into its CR LF lines.
#include "platform/line_file.h"

#include <cstring>

int CountCrs(const char* text, long length) {
    int crs = 0;
    for (long i = 0; i < length; i++)
        if (text[i] == '\r') crs++;
    return crs;
}

int SplitAtCrs(char* text, long length, char** lines, int count) {
    // A line with no CR before it keeps this end pointer, so it reads as empty because of the NUL
    // after the text.
    for (int k = 0; k < count; k++) lines[k] = text + length;
    if (count > 0) lines[0] = text;
    int crs = 0;
    for (long i = 0; i < length; i++) {
        if (text[i] != '\r') continue;
        text[i] = '\0';
        crs++;
        // In "a\r\nb" (length 4) the CR at 1 puts lines[1] at 3. A CR as the last byte would point
        // past the end, hence the clip.
        if (crs < count) lines[crs] = i + 2 <= length ? text + i + 2 : text + length;
    }
    return crs;
}

void CrLfToLf(char* text, long* length) {
    long out = 0;
    for (long i = 0; i < *length; i++) {
        if (text[i] == 26) break;
        // Only a CR with a LF after it goes; a lone CR stays.
        if (text[i] == '\r' && i + 1 < *length && text[i + 1] == '\n') continue;
        text[out++] = text[i];
    }
    // When nothing was dropped this writes at the old length, so the buffer needs one byte beyond
    // the text.
    text[out] = '\0';
    *length = out;
}

char* NextLine(char** at, char* end) {
    if (*at >= end) return nullptr;
    char* line = *at;
    char* newline = static_cast<char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
    if (newline == nullptr) {
        *at = end;
    } else {
        *newline = '\0';
        *at = newline + 1;
    }
    return line;
}
