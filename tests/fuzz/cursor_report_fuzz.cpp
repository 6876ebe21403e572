// Any bytes from the caller's terminal while the probe waits for its cursor
// report: the reader finds the first whole report among them, and only it,
// with its row and column, however the bytes around it go.
#include "term/terminal_detect.h"
#include "tests/fuzz/fuzz_workdir.h"

namespace {

// A number at `at`: its digits (none is a number too), up to 9999.
bool Number(const uint8_t* data, size_t size, size_t* at, int* value) {
    long n = 0;
    for (; *at < size && data[*at] >= '0' && data[*at] <= '9'; ++*at)
        if ((n = n * 10 + (data[*at] - '0')) > 9999) return false;
    *value = static_cast<int>(n);
    return true;
}

// ESC [ row ; column R starting at `at`.
bool ReportAt(const uint8_t* data, size_t size, size_t at, int* row, int* column) {
    if (data[at] != 27 || at + 1 >= size || data[at + 1] != '[') return false;
    at += 2;
    if (!Number(data, size, &at, row) || at >= size || data[at] != ';') return false;
    ++at;
    return Number(data, size, &at, column) && at < size && data[at] == 'R';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CursorReport report{};
    for (size_t i = 0; i < size; ++i) {
        ReadCursorReport(&report, data[i]);
        fuzz::Check(report.state >= 0 && report.state <= 4, "a known state");
        fuzz::Check(report.row <= 9999 && report.column <= 9999, "numbers within bounds");
    }
    int row = 0;
    int column = 0;
    bool found = false;
    for (size_t at = 0; at < size && !found; ++at) found = ReportAt(data, size, at, &row, &column);
    fuzz::Check(found == (report.state == 4), "complete exactly when a whole report came");
    if (found)
        fuzz::Check(report.row == row && report.column == column, "the first report's numbers");
    return 0;
}
