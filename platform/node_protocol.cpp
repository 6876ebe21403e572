// Framing of the node's socket: length-prefixed frames with a version byte.
#include "platform/node_protocol.h"

#include <cstring>

size_t PutFrame(uint8_t* out, size_t room, uint8_t type, const void* payload, size_t length) {
    if (length > kMaxFramePayload || room < kFrameHeaderBytes + length) return 0;
    out[0] = static_cast<uint8_t>(length & 0xFF);
    out[1] = static_cast<uint8_t>(length >> 8);
    out[2] = kNodeProtocolVersion;
    out[3] = type;
    if (length > 0) std::memcpy(out + kFrameHeaderBytes, payload, length);
    return kFrameHeaderBytes + length;
}

long TakeFrame(const uint8_t* in, size_t used, const char* allowed, size_t maxPayload,
               uint8_t* type, const uint8_t** payload, size_t* length) {
    // Each header byte is judged as soon as it arrives, so a bad frame is
    // refused without waiting for the rest of it.
    size_t declared = used >= 2 ? static_cast<size_t>(in[0] | in[1] << 8) : 0;
    if (used >= 2 && declared > maxPayload) return -1;
    if (used >= 3 && in[2] != kNodeProtocolVersion) return -1;
    if (used >= 4 && (in[3] == 0 || std::strchr(allowed, in[3]) == nullptr)) return -1;
    if (used < kFrameHeaderBytes + declared) return 0;
    *type = in[3];
    *payload = in + kFrameHeaderBytes;
    *length = declared;
    return static_cast<long>(kFrameHeaderBytes + declared);
}
