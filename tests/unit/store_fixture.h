// Test helpers for the shared data files: a fresh working directory per test
// and whole-file reads and writes of its files.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "log/activity_log.h"
#include "state/door_state.h"
#include "tests/fixtures.h"

namespace store_test {

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Runs each test in a new temporary directory, removed afterwards.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDoorState();
        door.config.puzzleCount = 25;
    }
    void TearDown() override {
        CloseLogFiles();
    }
    // Opens an activity log in the test's directory.
    void OpenLog() {
        std::snprintf(door.config.logPath, sizeof door.config.logPath, "test.log");
        OpenLogFiles(false);
    }
    std::string Log() const {
        return ReadBytes("test.log");
    }

    fixtures::TempDir dir_;
};

}  // namespace store_test
