// The telnet protocol on the caller's line: what arrives is decoded before
// anyone sees it (commands and whole subnegotiations dropped, IAC IAC the
// byte 255, CR NUL and CR LF one CR), option requests are agreed or refused
// once, and 255 is doubled on the way out. The state is fixed in size: a
// subnegotiation of any length is skipped, never kept, but for the first
// bytes of the terminal type the door asked for.
#pragma once
#include <cstddef>
#include <cstdint>

struct TelnetLine {
    uint8_t state;      // where in a command the last byte left us
    uint8_t verb;       // WILL, WONT, DO or DONT waiting for its option
    bool afterCr;       // the last data byte was a CR
    uint8_t us[256];    // each option on our side: no, yes, asked, refused
    uint8_t him[256];   // the same for the caller's side
    uint8_t subOption;  // the option of the subnegotiation being read
    uint8_t subAt;      // its bytes read so far (counting stops at 2)
    bool subIs;         // its second byte was IS
    uint8_t typeState;  // a TelnetTypeState
    uint8_t typeLength;
    char terminalType[41];  // the caller's answer, cut at 40 bytes
};

enum TelnetTypeState : uint8_t {
    kTypeNotAsked,
    kTypeAsked,     // DO TERMINAL-TYPE sent, or SEND after the client's WILL
    kTypeAnswered,  // terminalType holds the answer
    kTypeRefused,   // the client will not tell
};

// `negotiate`: we open with our requests (TelnetOpening); otherwise the
// options we use are taken as already agreed (the BBS did so at login).
void TelnetStart(TelnetLine* line, bool negotiate);
// The requests for character mode: we echo and suppress go-ahead, binary both
// ways. Writes at most 15 bytes to `out`; gives their count.
size_t TelnetOpening(TelnetLine* line, uint8_t* out);
// Asks the caller's client for its terminal type (DO TERMINAL-TYPE, then
// SEND when it agrees); the answer comes through TelnetDecode. Writes at
// most 6 bytes to `out`; gives their count.
size_t TelnetAskTerminalType(TelnetLine* line, uint8_t* out);
// Decodes `length` received bytes in place and gives how many data bytes
// remain. Answers to the caller's requests go to `reply`, which must hold
// 2 * `length` + 4 bytes (an answer takes the three bytes that asked for it,
// the first two perhaps from the last call; the SEND of a terminal type six).
size_t TelnetDecode(TelnetLine* line, uint8_t* bytes, size_t length, uint8_t* reply,
                    size_t* replyLength);
// Copies `length` bytes to `out` (room for twice as many) with 255 doubled.
size_t TelnetEscape(const uint8_t* bytes, size_t length, uint8_t* out);
