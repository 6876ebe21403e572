// Fixtures shared by the unit and end-to-end tests: a temporary directory,
// builders for the bytes of the player file and of a slot file, and a slot
// as a play holds it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "puzzles/slot_fields.h"
#include "state/types.h"

namespace fixtures {

// A new directory under /tmp, removed with all it holds when the object
// goes; with `enter` it is the current directory meanwhile.
class TempDir {
  public:
    explicit TempDir(bool enter = true) {
        char pattern[] = "/tmp/gb53-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
            return;
        }
        path_ = pattern;
        if (enter) {
            previous_ = std::filesystem::current_path();
            std::filesystem::current_path(path_);
        }
    }
    ~TempDir() {
        std::error_code ignored;
        if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const {
        return path_;
    }
    std::string PathOf(const std::string& name) const {
        return path_ + "/" + name;
    }

  private:
    std::string path_;
    std::filesystem::path previous_;
};

// A player record as the door makes a new one: the name, "None" as the best
// puzzle, and the active flag.
inline PlayerRecord NewPlayer(const char* name, uint8_t active = 1) {
    PlayerRecord r{};
    std::strncpy(r.name, name, sizeof r.name - 1);
    std::strncpy(r.bestPuzzle, "None", sizeof r.bestPuzzle - 1);
    r.active = active;
    return r;
}

inline std::string Bytes(const PlayerRecord& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// The first 60 bytes of a Gibb.USR: the header of month `statsMonth`
// (0: this month), with `lastMonthHigh` and `recordsOffset`, and the holder
// "No One!". Records follow as the bytes of PlayerRecord.
inline std::string PlayerFileHead(int32_t lastMonthHigh = 0, int32_t recordsOffset = 60,
                                  int statsMonth = 0) {
    if (statsMonth == 0) {
        time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        statsMonth = local.tm_mon + 1;
    }
    std::string bytes(60, '\0');
    PlayerFileHeader h{};
    std::memcpy(h.signature, "Gibbetron v5.3! Users\r\n\x1a", 24);
    h.statsMonth = static_cast<uint8_t>(statsMonth);
    h.lastMonthHigh = lastMonthHigh;
    h.recordsOffset = recordsOffset;
    std::memcpy(&bytes[0], &h, sizeof h);
    std::memcpy(&bytes[34], "No One!", 7);
    return bytes;
}

// A slot as read, for crediting its champion or recording its failures.
inline PuzzleSlot ReadSlot(const char* champion, const char* puzzle, const char* timesFailed,
                           const char* enteredAt = "") {
    PuzzleSlot slot{};
    slot.read = true;
    std::snprintf(slot.champion, sizeof slot.champion, "%s", champion);
    std::snprintf(slot.puzzle, sizeof slot.puzzle, "%s", puzzle);
    std::snprintf(slot.timesFailed, sizeof slot.timesFailed, "%s", timesFailed);
    std::snprintf(slot.enteredAt, sizeof slot.enteredAt, "%s", enteredAt);
    return slot;
}

// A slot file's twelve lines, each ended by CR LF.
struct SlotLines {
    std::string lastPuzzle = "<none>";
    std::string enteredAt = "12/01/26 at 10:00:00";
    std::string puzzle = "<none>";
    std::string champion = "No Body";
    std::string timesFailed = "0";
    std::string topic = "General";
    std::string lock;
    std::string timeAllowed = "0";
    std::string playsPerDay = "1";
    std::string minLetters = "8";
    std::string maxLetters = "25";
    std::string wordList = "NONE";
    std::string Bytes() const {
        std::string out;
        for (const std::string* line :
             {&lastPuzzle, &enteredAt, &puzzle, &champion, &timesFailed, &topic, &lock,
              &timeAllowed, &playsPerDay, &minLetters, &maxLetters, &wordList})
            out += *line + "\r\n";
        return out;
    }
};

}  // namespace fixtures
