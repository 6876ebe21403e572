// The telnet protocol's decoder and option answers for the caller's line.
#include "platform/telnet.h"

#include <cstring>
#include <initializer_list>

namespace {

// Apart from kIac itself, the verbs WILL to DONT are the highest values, 251 to 254. TelnetDecode
// relies on this: once IAC is ruled out, `c >= kWill` picks out exactly the commands that are
// followed by an option byte.
constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kBinary = 0;
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kTerminalType = 24;
// These two are not options but the byte after the option in a terminal-type subnegotiation, so
// their values may equal kBinary and kEcho.
constexpr uint8_t kTypeIs = 0;
constexpr uint8_t kTypeSend = 1;

// kData must stay 0, since TelnetStart sets the state by zeroing the whole line.
enum State : uint8_t { kData, kAfterIac, kOption, kSub, kSubIac };
// kNo must stay 0 for the same reason. kAsked means our own request is out, so the reply to it is
// taken without another answer; kRefused is left by no request or answer in Answer.
enum OptionState : uint8_t { kNo, kYes, kAsked, kRefused };

// What the door does itself: echo, no go-ahead, binary.
bool WeDo(uint8_t option) {
    return option == kBinary || option == kEcho || option == kSuppressGoAhead;
}

// What the door lets the caller's side do: no go-ahead, binary.
bool HeMay(uint8_t option) {
    return option == kBinary || option == kSuppressGoAhead;
}

// Appends at `*length` without a bounds check: the buffer must have the room that telnet.h asks
// for.
void Put(uint8_t* reply, size_t* length, uint8_t verb, uint8_t option) {
    reply[(*length)++] = kIac;
    reply[(*length)++] = verb;
    reply[(*length)++] = option;
}

void PutTypeSend(uint8_t* out, size_t* length) {
    static const uint8_t kSend[] = {kIac, kSb, kTerminalType, kTypeSend, kIac, kSe};
    for (uint8_t b : kSend) out[(*length)++] = b;
}

// The caller's WILL or WONT for the terminal type the door asked for.
void TypeAnswered(TelnetLine* line, bool agreed, uint8_t* reply, size_t* length) {
    if (line->typeState != kTypeAsked) return;
    if (agreed) {
        // typeState stays kTypeAsked here, because SubByte and SubEnd accept the name only in that
        // state.
        PutTypeSend(reply, length);
    } else {
        line->typeState = kTypeRefused;
    }
}

// One request or answer from the caller. An option we cannot take is refused
// once; whatever the caller says about it afterwards goes unanswered.
void Answer(TelnetLine* line, uint8_t verb, uint8_t option, uint8_t* reply, size_t* length) {
    // The general path below would take a WILL after our DO as settled and send nothing, so the
    // SEND would never go out. A WILL for the terminal type that was not asked for does go below,
    // and is refused since HeMay does not list it.
    if (option == kTerminalType && !(verb == kDo || verb == kDont) && line->him[option] == kAsked) {
        line->him[option] = verb == kWill ? kYes : kNo;
        TypeAnswered(line, verb == kWill, reply, length);
        return;
    }
    // DO and DONT speak of our side, WILL and WONT of the caller's; the side picks the state
    // table, the list of supported options and the verbs of the reply.
    bool aboutUs = verb == kDo || verb == kDont;
    bool wanted = verb == kDo || verb == kWill;
    uint8_t& state = aboutUs ? line->us[option] : line->him[option];
    bool supported = aboutUs ? WeDo(option) : HeMay(option);
    uint8_t agree = aboutUs ? kWill : kDo;
    uint8_t refuse = aboutUs ? kWont : kDont;
    if (wanted) {
        // This is the answer to our own request. Replying to it could set both ends acknowledging
        // each other without end.
        if (state == kAsked) {
            state = kYes;
        } else if (state == kNo && supported) {
            state = kYes;
            Put(reply, length, agree, option);
        } else if (state == kNo) {
            state = kRefused;
            Put(reply, length, refuse, option);
        }
        return;
    }
    // With us[kEcho] at kYes, DONT ECHO sets kNo and sends WONT ECHO; a repeated DONT finds kNo
    // and gets no reply, while a later DO is agreed to again.
    if (state == kYes) {
        state = kNo;
        Put(reply, length, refuse, option);
    } else if (state == kAsked) {
        state = kNo;
    }
}

// One byte of a subnegotiation's body: the option, IS or not, then the text.
void SubByte(TelnetLine* line, uint8_t c) {
    if (line->subAt == 0) {
        line->subOption = c;
        if (c == kTerminalType) line->typeLength = 0;
    } else if (line->subAt == 1) {
        line->subIs = c == kTypeIs;
    } else if (line->subOption == kTerminalType && line->subIs && line->typeState == kTypeAsked &&
               line->typeLength < 40) {
        // The limit of 40 leaves the last of the 41 places for the NUL that SubEnd adds.
        line->terminalType[line->typeLength++] = static_cast<char>(c);
    }
    // Stopping at 2 keeps the counter from wrapping in a long body, where byte 257 would otherwise
    // pass for a new option byte.
    if (line->subAt < 2) ++line->subAt;
}

// IAC SE: a terminal type asked for is complete.
void SubEnd(TelnetLine* line) {
    // subOption and subIs keep their values from the previous subnegotiation, so a body shorter
    // than two bytes must be turned away by subAt.
    if (line->subOption != kTerminalType || !line->subIs || line->subAt < 2 ||
        line->typeState != kTypeAsked)
        return;
    line->terminalType[line->typeLength] = '\0';
    line->typeState = kTypeAnswered;
}

}  // namespace

void TelnetStart(TelnetLine* line, bool negotiate) {
    std::memset(line, 0, sizeof *line);
    // Starting at kYes makes TelnetOpening send nothing, and a caller who repeats DO for one of
    // these options gets no reply.
    uint8_t given = negotiate ? kNo : kYes;
    for (uint8_t option : {kBinary, kEcho, kSuppressGoAhead}) line->us[option] = given;
    for (uint8_t option : {kBinary, kSuppressGoAhead}) line->him[option] = given;
}

size_t TelnetOpening(TelnetLine* line, uint8_t* out) {
    size_t length = 0;
    for (uint8_t option : {kEcho, kSuppressGoAhead, kBinary}) {
        if (line->us[option] != kNo) continue;
        line->us[option] = kAsked;
        Put(out, &length, kWill, option);
        // Echo is requested for our side alone. That gives WILL ECHO, then WILL and DO for each of
        // the other two options: five requests of three bytes, 15 in all.
        if (!HeMay(option) || line->him[option] != kNo) continue;
        line->him[option] = kAsked;
        Put(out, &length, kDo, option);
    }
    return length;
}

size_t TelnetAskTerminalType(TelnetLine* line, uint8_t* out) {
    size_t length = 0;
    if (line->typeState != kTypeNotAsked) return 0;
    line->typeState = kTypeAsked;
    if (line->him[kTerminalType] == kYes) {
        PutTypeSend(out, &length);
    } else {
        line->him[kTerminalType] = kAsked;
        Put(out, &length, kDo, kTerminalType);
    }
    return length;
}

size_t TelnetDecode(TelnetLine* line, uint8_t* bytes, size_t length, uint8_t* reply,
                    size_t* replyLength) {
    size_t kept = 0;
    *replyLength = 0;
    // At most one byte is kept for each byte read, so `kept` never passes `i` and decoding in
    // place overwrites nothing still unread. The state lives in `line`, so a command may be split
    // between two calls.
    for (size_t i = 0; i < length; ++i) {
        uint8_t c = bytes[i];
        switch (line->state) {
            case kData:
                if (c == kIac) {
                    line->state = kAfterIac;
                    break;
                }
                if (line->afterCr) {
                    // For A, CR, LF, B the LF is dropped and three bytes remain. afterCr outlasts
                    // the call, so the LF may also arrive in the next one.
                    line->afterCr = false;
                    if (c == 0 || c == '\n') break;  // the rest of an Enter
                }
                line->afterCr = c == '\r';
                bytes[kept++] = c;
                break;
            case kSubIac:
                if (c == kSe) {
                    SubEnd(line);
                    line->state = kData;
                    break;
                }
                if (c == kIac) {  // a 255 inside the subnegotiation
                    SubByte(line, c);
                    line->state = kSub;
                    break;
                }
                // Another command: the subnegotiation was never closed.
                [[fallthrough]];
            case kAfterIac:
                if (c == kIac) {
                    line->state = kData;
                    // The 255 is data, so a NUL or LF after it no longer belongs to an earlier CR.
                    line->afterCr = false;
                    bytes[kept++] = kIac;
                } else if (c >= kWill) {
                    line->verb = c;
                    line->state = kOption;
                } else {
                    line->state = c == kSb ? kSub : kData;  // NOP, AYT, GA and the like
                    line->subAt = 0;
                }
                break;
            case kOption:
                Answer(line, line->verb, c, reply, replyLength);
                line->state = kData;
                break;
            case kSub:
                if (c == kIac) {
                    line->state = kSubIac;
                } else {
                    SubByte(line, c);
                }
                break;
        }
    }
    return kept;
}

// `out` must not overlap `bytes`, as it can run ahead of the input: 65, 255, 66 become the four
// bytes 65, 255, 255, 66.
size_t TelnetEscape(const uint8_t* bytes, size_t length, uint8_t* out) {
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        out[n++] = bytes[i];
        if (bytes[i] == kIac) out[n++] = kIac;
    }
    return n;
}
