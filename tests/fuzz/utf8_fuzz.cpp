// What a UTF-8 caller types, any bytes, through the decoder of the line:
// a key is a plain byte only where the caller sent that byte alone, a
// character above ASCII only where a whole sequence ended, never a sysop's
// key code; and every byte the door sends a UTF-8 terminal reads back as the
// byte it was.
#include "platform/cp437.h"
#include "tests/fuzz/fuzz_workdir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Utf8Reader reader{};
    for (size_t i = 0; i < size; ++i) {
        int key = Utf8ReadByte(&reader, data[i]);
        fuzz::Check(key >= -1 && key <= 255, "a key is one byte, never a sysop's key code");
        if (data[i] < 0x80) {
            fuzz::Check(key == data[i], "a plain byte is always its own key");
        } else {
            fuzz::Check(key < 0 || key >= 0x80,
                        "no byte below 0x80 from a byte of a multi-byte sequence");
            fuzz::Check(key < 0 || (data[i] & 0xC0) == 0x80, "a character ends on a continuation");
        }
    }

    // The input as CP437 text sent to a UTF-8 terminal and typed back.
    Utf8Reader back{};
    for (size_t i = 0; i < size; ++i) {
        char out[3];
        size_t length = Cp437ToUtf8(data[i], out);
        fuzz::Check(length >= 1 && length <= 3, "at most three bytes a character");
        int key = -1;
        for (size_t j = 0; j < length; ++j) {
            fuzz::Check(key < 0, "one character, one key at its end");
            key = Utf8ReadByte(&back, static_cast<uint8_t>(out[j]));
        }
        // The glyphs of the controls (and the house of 127) are no keys.
        bool glyphOnly = length > 1 && (data[i] < 32 || data[i] == 127);
        fuzz::Check(glyphOnly ? key < 0 : key == data[i], "what was sent reads back as itself");
    }
    return 0;
}
