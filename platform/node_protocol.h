// The frames between a node and the sysop's tools on the node's socket: the
// payload's length (2 bytes, little-endian), the protocol's version, the
// frame's type, then the payload.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint8_t kNodeProtocolVersion = 1;
constexpr size_t kFrameHeaderBytes = 4;

enum NodeFrameType : uint8_t {
    // From a tool, the first frame: what it wants.
    kFrameWatch = 'W',  // the screen and the keyboard
    kFrameQuery = 'Q',  // one status line, then the node hangs up
    // From a watcher: one key, its 16-bit code.
    kFrameKey = 'K',
    // From the node.
    kFrameHello = 'H',   // rows, columns
    kFrameRow = 'R',     // row number, then 80 (character, attribute) cells
    kFrameCursor = 'C',  // row, column, shown
    kFrameStatus = 'S',  // the node's status line (see NodeStatusFields)
};

// The longest payload either side ever sends; a longer one is an error.
constexpr size_t kMaxFramePayload = 1 + 80 * 2;

// Writes one frame into `out`; the bytes written, or 0 when `room` is short.
size_t PutFrame(uint8_t* out, size_t room, uint8_t type, const void* payload, size_t length);

// Looks for one whole frame at the start of `in`. Gives the bytes it takes
// (its type and payload set), 0 while it is incomplete, or -1 when the bytes
// cannot be a frame (another version, a type not in `allowed`, a payload
// longer than `maxPayload`).
long TakeFrame(const uint8_t* in, size_t used, const char* allowed, size_t maxPayload,
               uint8_t* type, const uint8_t** payload, size_t* length);
