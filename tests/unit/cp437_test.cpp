// UTF-8 for a caller's terminal: each CP437 byte as its character on the
// way out, typed characters back to CP437 bytes on the way in.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

std::string Encode(uint8_t byte) {
    char out[3];
    return std::string(out, Cp437ToUtf8(byte, out));
}

// What the door reads from `typed`, fed one byte at a time to one reader.
std::string Read(Utf8Reader* reader, const std::string& typed) {
    std::string keys;
    for (unsigned char b : typed) {
        int c = Utf8ReadByte(reader, b);
        if (c >= 0) keys.push_back(static_cast<char>(c));
    }
    return keys;
}

std::string ReadFresh(const std::string& typed) {
    Utf8Reader reader{};
    return Read(&reader, typed);
}

TEST(Cp437Utf8, OutputIsEachBytesCharacterAndTheControlsStay) {
    const struct {
        uint8_t byte;
        std::string utf8;
    } cases[] = {
        {'A', "A"},
        {0xCD, "\xE2\x95\x90"},  // double horizontal line
        {0xF9, "\xE2\x88\x99"},  // the used-letter dot
        {0x82, "\xC3\xA9"},
        {0xFF, "\xC2\xA0"},
        {0x01, "\xE2\x98\xBA"},  // graphics of the control bytes
        {0x10, "\xE2\x96\xBA"},
        {0x1A, "\xE2\x86\x92"},
        {0x7F, "\xE2\x8C\x82"},
        {0x00, "\0"s},  // the controls that drive the terminal
        {0x07, "\x07"},
        {0x08, "\x08"},
        {0x0A, "\n"},
        {0x0C, "\x0c"},
        {0x0D, "\r"},
        {0x1B, "\x1b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(Encode(c.byte), c.utf8);
    }
}

// Every printable byte typed as its character comes back as itself.
TEST(Cp437Utf8, EveryPrintableByteRoundTrips) {
    Utf8Reader reader{};
    for (int b = 32; b < 256; ++b) {
        if (b == 127) continue;  // DEL is the backspace key, not the house
        SCOPED_TRACE(b);
        EXPECT_EQ(Read(&reader, Encode(static_cast<uint8_t>(b))),
                  std::string(1, static_cast<char>(b)));
    }
}

TEST(Cp437Utf8, TypedSequencesThatAreNoKey) {
    const struct {
        const char* what;
        std::string typed;
        std::string keys;
    } cases[] = {
        {"DEL and the controls are keys", "\x7f\r\x08\x1b", "\x7f\r\x08\x1b"},
        {"no CP437 form", "\xF0\x9F\x98\x80\xE2\x82\xAC", ""},
        {"the house glyph is no backspace", "\xE2\x8C\x82", ""},
        {"the glyph of a control byte is no control", "\xE2\x98\xBA", ""},
        {"a stray continuation byte is no '7'", "\xB7", ""},
        {"a character whose last byte is B7", "\xE2\x97\xB7", ""},
        {"broken off by a key: the key stays",
         "\xE2\x97"
         "7",
         "7"},
        {"broken off by a new sequence", "\xE2\xC3\xA9", "\x82"},
        {"overlong forms", "\xC0\xB7\xC1\xB7\xE0\x80\xB7\xF0\x80\x80\xB7", ""},
        {"surrogates and beyond U+10FFFF", "\xED\xA0\x80\xF4\x90\x80\x80\xF5\x80", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadFresh(c.typed), c.keys);
    }
}

TEST(Cp437Utf8, ASequenceSplitAcrossReadsIsOneCharacter) {
    const std::string typed =
        "a\xE2\x95\x90"
        "b";
    for (size_t cut = 0; cut <= typed.size(); ++cut) {
        SCOPED_TRACE(cut);
        Utf8Reader reader{};
        std::string keys = Read(&reader, typed.substr(0, cut));
        keys += Read(&reader, typed.substr(cut));
        EXPECT_EQ(keys,
                  "a\xCD"
                  "b");
    }
}

}  // namespace
