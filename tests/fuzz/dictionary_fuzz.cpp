// A dictionary file of any bytes through the start-up check and the look-up
// of words of every shape.
#include "puzzles/dictionary.h"
#include "tests/fuzz/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Begin();
    fuzz::WriteFile("words.dic", data, size);
    std::strcpy(door.config.dictionaryPath, "words.dic");
    std::strcpy(door.config.extraWordsPath, "NONE");
    bool sound = DictionaryIsSound("words.dic");
    for (const char* word :
         {"ABLE", "A", "I", "ZOO", "ZZZZZZ", "DON'T", "'TIS", "MMMMMMMMMMMMMM"}) {
        char none[] = "NONE";
        int found = LookUpWord(word, none);
        fuzz::Check(found >= -1 && found <= 1, "a look-up result");
        fuzz::Check(sound || found == -1, "an unsound dictionary is not used");
    }
    return 0;
}
