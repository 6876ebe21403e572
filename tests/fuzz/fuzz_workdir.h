// The fuzzers' shared set-up: a working directory of their own, as the
// door's, removed at exit; the input written as the file a reader reads; a
// failed property stops the run as a crash does.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "state/door_state.h"

namespace fuzz {

inline std::filesystem::path& WorkDir() {
    static std::filesystem::path dir;
    return dir;
}

inline void RemoveWorkDir() {
    std::error_code ignored;
    if (!WorkDir().empty()) std::filesystem::remove_all(WorkDir(), ignored);
}

// Enters the directory (made on the first call) and resets the door's state.
inline void Begin() {
    if (WorkDir().empty()) {
        char pattern[] = "/tmp/gb53-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
        WorkDir() = pattern;
        std::atexit(RemoveWorkDir);
    }
    ResetDoorState();
    std::strcpy(door.config.logPath, "NONE");
}

inline void WriteFile(const char* name, const void* data, size_t size) {
    FILE* file = std::fopen(name, "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

inline void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

// No control byte (below 32, or 127) in `text`.
inline bool PlainText(const char* text) {
    for (; *text; ++text) {
        auto c = static_cast<unsigned char>(*text);
        if (c < 32 || c == 127) return false;
    }
    return true;
}

}  // namespace fuzz
