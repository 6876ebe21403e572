// Any bytes from a telnet client through the line's decoder: cut into any
// pieces it gives the same data, answers and terminal type as in one piece;
// its answers fit the buffer it is given; and whatever the door escapes
// decodes back to itself.
#include <cstring>
#include <vector>

#include "platform/telnet.h"
#include "tests/fuzz/fuzz_workdir.h"

namespace {

struct Decoded {
    std::vector<uint8_t> data;
    std::vector<uint8_t> replies;
    TelnetLine line;
};

// Decodes `bytes` in pieces of the lengths `cuts` gives (cycled), each
// piece in a buffer of its own and its answers in one of exactly the room
// promised, so that a byte past either is caught.
void Decode(const uint8_t* bytes, size_t size, bool negotiate, bool askType, const uint8_t* cuts,
            size_t cutCount, Decoded* out) {
    TelnetStart(&out->line, negotiate);
    uint8_t opening[16];
    size_t length = TelnetOpening(&out->line, opening);
    fuzz::Check(length <= 15, "the opening within its 15 bytes");
    if (askType) {
        length = TelnetAskTerminalType(&out->line, opening);
        fuzz::Check(length <= 6, "the terminal type asked for within 6 bytes");
    }
    size_t at = 0;
    for (size_t n = 0; at < size; ++n) {
        size_t piece = cutCount == 0 ? size : 1 + cuts[n % cutCount] % 64;
        if (piece > size - at) piece = size - at;
        std::vector<uint8_t> buffer(bytes + at, bytes + at + piece);
        std::vector<uint8_t> reply(2 * piece + 4);
        size_t replyLength = 0;
        size_t kept = TelnetDecode(&out->line, buffer.data(), piece, reply.data(), &replyLength);
        fuzz::Check(kept <= piece, "never more data than bytes");
        fuzz::Check(replyLength <= reply.size(), "the answers fit their buffer");
        out->data.insert(out->data.end(), buffer.begin(), buffer.begin() + kept);
        out->replies.insert(out->replies.end(), reply.begin(), reply.begin() + replyLength);
        at += piece;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    bool negotiate = data[0] & 1;
    bool askType = data[0] & 2;
    size_t cutCount = data[1] % 16;
    if (size < 2 + cutCount) return 0;
    const uint8_t* cuts = data + 2;
    const uint8_t* bytes = data + 2 + cutCount;
    size_t length = size - 2 - cutCount;

    Decoded whole;
    Decode(bytes, length, negotiate, askType, nullptr, 0, &whole);
    Decoded pieces;
    Decode(bytes, length, negotiate, askType, cuts, cutCount, &pieces);
    fuzz::Check(whole.data == pieces.data, "any cutting gives the same data");
    fuzz::Check(whole.replies == pieces.replies, "any cutting gives the same answers");
    fuzz::Check(whole.line.typeState == pieces.line.typeState, "the same terminal type state");
    if (whole.line.typeState == kTypeAnswered) {
        fuzz::Check(std::memchr(whole.line.terminalType, 0, sizeof whole.line.terminalType),
                    "the terminal type ends within its buffer");
        fuzz::Check(std::strcmp(whole.line.terminalType, pieces.line.terminalType) == 0,
                    "any cutting gives the same terminal type");
    }

    // The input as data the door sends: escaped, then decoded. Only the rest
    // of an Enter (the NUL or LF right after a CR) is taken out.
    std::vector<uint8_t> escaped(2 * length + 1);
    size_t escapedLength = TelnetEscape(bytes, length, escaped.data());
    fuzz::Check(escapedLength <= 2 * length, "the escape within twice the length");
    Decoded back;
    Decode(escaped.data(), escapedLength, false, false, cuts, cutCount, &back);
    std::vector<uint8_t> expected;
    for (size_t i = 0; i < length; ++i)
        if (!(i > 0 && bytes[i - 1] == '\r' && (bytes[i] == 0 || bytes[i] == '\n')))
            expected.push_back(bytes[i]);
    fuzz::Check(back.data == expected, "what the door escapes decodes back to itself");
    fuzz::Check(back.replies.empty(), "escaped data asks for nothing");
    return 0;
}
