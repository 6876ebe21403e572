// A start-up failure found by a reader (configuration, drop file), handed up
// for the start-up order to report: the readers sit below the screen and
// never show it themselves.
#pragma once
#include <cstddef>

// The longest start-up message a reader formats, with its NUL.
constexpr size_t kStartMessageSize = 100;
// The longest detail line (a path and a reason), with its NUL.
constexpr size_t kStartDetailSize = 600;

struct StartFailure {
    const char* message;
    const char* hint;
    const char* logLine;  // what the log should also be told, or nullptr
    // The file and the reason, a line under the hint, or nullptr.
    const char* detail = nullptr;
};
