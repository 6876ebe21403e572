// A word list of any bytes through the look-up of words, beside a dictionary
// of empty sections; the first bytes also give a word of their own.
#include "puzzles/dictionary.h"
#include "tests/fuzz/fuzz_workdir.h"

namespace {

void WriteEmptyDictionary() {
    std::string dict = "*Gibbetron Dict v5.1!\r\n\x1a";
    for (int i = 0; i < 26; i++) {
        int32_t start = kDictionaryIndexEnd;
        dict.append(reinterpret_cast<const char*>(&start), 4);
    }
    dict += "_";
    fuzz::WriteFile("words.dic", dict.data(), dict.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Begin();
    WriteEmptyDictionary();
    fuzz::WriteFile("list.lst", data, size);
    std::strcpy(door.config.dictionaryPath, "words.dic");
    std::strcpy(door.config.extraWordsPath, "list.lst");
    std::string own;
    for (size_t i = 0; i < size && i < 12; i++) {
        char c = static_cast<char>(data[i]);
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || c == '\'') own += c;
    }
    for (const char* word : {"GIBBET", "NOOSE", "A", own.c_str()}) {
        char list[] = "list.lst";
        int found = LookUpWord(word, list);
        fuzz::Check(found == 0 || found == 1, "a look-up result");
    }
    return 0;
}
