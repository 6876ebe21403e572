// The frames of the node's socket: what is a frame, what waits for more,
// and what can never become one.
#include "platform/node_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives TakeFrame's result back: the bytes used by a whole frame, 0 to wait for more, -1 for bytes
// that can never become a frame. The payload gets the type byte in front, so one comparison checks
// both.
long Take(const std::string& bytes, const char* allowed, size_t maxPayload,
          std::string* payload = nullptr) {
    uint8_t type = 0;
    const uint8_t* body = nullptr;
    size_t length = 0;
    long n = TakeFrame(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), allowed,
                       maxPayload, &type, &body, &length);
    // The body pointer is read only after a whole frame; otherwise it may still be null.
    if (n > 0 && payload != nullptr) {
        payload->assign(1, static_cast<char>(type));
        payload->append(reinterpret_cast<const char*>(body), length);
    }
    return n;
}

TEST(NodeProtocol, FramesWholePartialAndBad) {
    struct Case {
        const char* name;
        std::string bytes;
        long expected;
    };
    // The header is a two-byte length, low byte first, then version 1 and the type. Length 2 plus
    // 4 header bytes gives 6. Explicit string lengths keep the zero bytes.
    const Case cases[] = {
        {"a key", std::string("\2\0\1K\x44\x00", 6), 6},
        {"a key and more behind it", std::string("\2\0\1K\x44\x00\2\0", 8), 6},
        {"nothing yet", "", 0},
        {"half a header", std::string("\2", 1), 0},
        {"header without payload", std::string("\2\0\1K", 4), 0},
        {"payload too long, known from two bytes", std::string("\3\0", 2), -1},
        {"length in the high byte", std::string("\0\1", 2), -1},
        {"another version", std::string("\2\0\2", 3), -1},
        {"type not allowed here", std::string("\0\0\1W", 4), -1},
        {"type zero", std::string("\0\0\1\0", 4), -1},
    };
    // With a limit of 2, a length of 3 or 256 is refused before the version has arrived.
    for (const Case& c : cases) EXPECT_EQ(Take(c.bytes, "K", 2), c.expected) << c.name;
}

TEST(NodeProtocol, PutFrameIsReadBackAndRefusesShortRoom) {
    uint8_t out[kFrameHeaderBytes + kMaxFramePayload];
    const char row[] = "\x05 A\x1f";
    size_t n = PutFrame(out, sizeof out, kFrameRow, row, 4);
    ASSERT_EQ(n, kFrameHeaderBytes + 4);
    std::string payload;
    EXPECT_EQ(Take(std::string(reinterpret_cast<char*>(out), n), "R", kMaxFramePayload, &payload),
              static_cast<long>(n));
    EXPECT_EQ(payload, std::string("R\x05 A\x1f", 5));
    EXPECT_EQ(PutFrame(out, kFrameHeaderBytes + 3, kFrameRow, row, 4), 0u);
    // The refusal must come before copying, since row is far shorter than the claimed length.
    EXPECT_EQ(PutFrame(out, sizeof out, kFrameRow, row, kMaxFramePayload + 1), 0u);
}

}  // namespace
