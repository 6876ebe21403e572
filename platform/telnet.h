// The telnet protocol on the caller's line: what arrives is decoded before
// anyone sees it (commands and whole subnegotiations dropped, IAC IAC the
// byte 255, CR NUL and CR LF one CR), option requests are agreed or refused
// once, and 255 is doubled on the way out. The state is fixed in size: a
// subnegotiation of any length is skipped, never kept.
#pragma once
#include <cstddef>
#include <cstdint>

struct TelnetLine {
    uint8_t state;     // where in a command the last byte left us
    uint8_t verb;      // WILL, WONT, DO or DONT waiting for its option
    bool afterCr;      // the last data byte was a CR
    uint8_t us[256];   // each option on our side: no, yes, asked, refused
    uint8_t him[256];  // the same for the caller's side
};

// `negotiate`: we open with our requests (TelnetOpening); otherwise the
// options we use are taken as already agreed (the BBS did so at login).
void TelnetStart(TelnetLine* line, bool negotiate);
// The requests for character mode: we echo and suppress go-ahead, binary both
// ways. Writes at most 15 bytes to `out`; gives their count.
size_t TelnetOpening(TelnetLine* line, uint8_t* out);
// Decodes `length` received bytes in place and gives how many data bytes
// remain. Answers to the caller's requests go to `reply`, which must hold
// `length` + 3 bytes (each answer takes the three bytes that asked for it,
// the first two perhaps from the last call).
size_t TelnetDecode(TelnetLine* line, uint8_t* bytes, size_t length, uint8_t* reply,
                    size_t* replyLength);
// Copies `length` bytes to `out` (room for twice as many) with 255 doubled.
size_t TelnetEscape(const uint8_t* bytes, size_t length, uint8_t* out);
