// Any bytes on a node's socket through the frame reader: a frame it gives
// lies whole within what was read, has an allowed type and a payload no
// longer than allowed; bytes that arrive in any pieces give the same frames
// and fail at the same frame as all at once; a frame written reads back as
// itself; and the watcher's side applies any bytes without a step outside
// the screen.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/node_client.h"
#include "platform/node_protocol.h"
#include "tests/fuzz/fuzz_workdir.h"

namespace {

struct Frame {
    uint8_t type;
    std::vector<uint8_t> payload;
    bool operator==(const Frame& other) const {
        return type == other.type && payload == other.payload;
    }
};

// One frame at `in`, its properties checked; -1, 0 or its length.
long Take(const uint8_t* in, size_t used, const char* allowed, size_t maxPayload, Frame* frame) {
    uint8_t type = 0;
    const uint8_t* payload = nullptr;
    size_t length = 0;
    long n = TakeFrame(in, used, allowed, maxPayload, &type, &payload, &length);
    fuzz::Check(n >= -1 && n <= static_cast<long>(used), "never more than was read");
    if (n <= 0) return n;
    fuzz::Check(payload == in + kFrameHeaderBytes, "the payload behind the header");
    fuzz::Check(static_cast<size_t>(n) == kFrameHeaderBytes + length, "the frame is its payload");
    fuzz::Check(length <= maxPayload, "no payload longer than allowed");
    fuzz::Check(type != 0 && std::strchr(allowed, type) != nullptr, "an allowed type");
    fuzz::Check(in[2] == kNodeProtocolVersion, "this version only");
    frame->type = type;
    frame->payload.assign(payload, payload + length);
    return n;
}

// The frames of `bytes` read as the node reads them: into a buffer that
// holds one frame at most, `pieces` giving the length of each read.
bool Frames(const uint8_t* bytes, size_t size, const char* allowed, size_t maxPayload,
            const uint8_t* pieces, size_t pieceCount, std::vector<Frame>* frames) {
    std::vector<uint8_t> buffer(kFrameHeaderBytes + maxPayload);
    size_t used = 0;
    size_t at = 0;
    for (size_t n = 0; at < size; ++n) {
        size_t room = buffer.size() - used;
        size_t piece = pieceCount == 0 ? room : 1 + pieces[n % pieceCount] % 32;
        if (piece > room) piece = room;
        if (piece > size - at) piece = size - at;
        fuzz::Check(piece > 0, "a buffer of one frame never fills without one");
        std::memcpy(buffer.data() + used, bytes + at, piece);
        used += piece;
        at += piece;
        size_t taken = 0;
        for (;;) {
            Frame frame;
            long got = Take(buffer.data() + taken, used - taken, allowed, maxPayload, &frame);
            if (got < 0) return false;
            if (got == 0) break;
            frames->push_back(frame);
            taken += static_cast<size_t>(got);
        }
        std::memmove(buffer.data(), buffer.data() + taken, used - taken);
        used -= taken;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static const char* const kAllowed[] = {"WQ", "K", "HRC", "S"};
    const char* allowed = kAllowed[data[0] % 4];
    size_t maxPayload = data[1] % (kMaxFramePayload + 1);
    size_t pieceCount = data[2] % 8;
    if (size < 3 + pieceCount) return 0;
    const uint8_t* pieces = data + 3;
    const uint8_t* bytes = data + 3 + pieceCount;
    size_t length = size - 3 - pieceCount;

    std::vector<Frame> whole;
    std::vector<Frame> cut;
    bool wholeOk = Frames(bytes, length, allowed, maxPayload, nullptr, 0, &whole);
    bool cutOk = Frames(bytes, length, allowed, maxPayload, pieces, pieceCount, &cut);
    fuzz::Check(wholeOk == cutOk && whole == cut, "any pieces give the same frames");

    // The bytes as a payload, written and read back.
    size_t payloadLength = length < kMaxFramePayload ? length : kMaxFramePayload;
    uint8_t type = allowed[data[2] % std::strlen(allowed)];
    uint8_t frame[kFrameHeaderBytes + kMaxFramePayload];
    size_t written = PutFrame(frame, sizeof frame, type, bytes, payloadLength);
    fuzz::Check(written == kFrameHeaderBytes + payloadLength, "a frame of any payload is written");
    Frame back;
    fuzz::Check(
        Take(frame, written, allowed, kMaxFramePayload, &back) == static_cast<long>(written) &&
            back.type == type && back.payload == std::vector<uint8_t>(bytes, bytes + payloadLength),
        "a frame written reads back as itself");

    // The watcher's side: the bytes from a node, applied to the screen.
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    static NodeScreenReader reader;
    reader.used = 0;
    size_t sent = 0;
    bool open = true;
    while (open && sent < length) {
        ssize_t n = send(pair[0], bytes + sent, length - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) sent += static_cast<size_t>(n);
        open = NodeReadScreen(pair[1], &reader);
        fuzz::Check(reader.used <= sizeof reader.in, "the watcher's buffer in bounds");
    }
    close(pair[0]);
    while (open) open = NodeReadScreen(pair[1], &reader);
    close(pair[1]);
    return 0;
}
