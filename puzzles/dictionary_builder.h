// Building a dictionary file from plain word lists (one word a line, any
// case): words upper-cased, kept when made of letters and apostrophes (a
// letter first) and at most 43 characters long, sorted per initial letter by
// byte value, duplicates dropped, one-letter words as empty entries.
#pragma once
#include <cstddef>

enum DictionaryBuildStatus {
    kBuildDone = 0,
    kBuildUnreadableList = 1,
    kBuildTooLarge = 2,
    kBuildUnwritable = 3,
};

struct DictionaryBuild {
    int status;
    int badList;  // the list that could not be read
    size_t words;
    size_t bytes;
};

// The dictionary is written as a new file renamed over `output`.
DictionaryBuild BuildDictionary(const char* output, int listCount, char** lists);
