// The telnet protocol on the line: decoding (whole and split across reads),
// the answers to option requests, the opening, the terminal type, and 255
// doubled on output.
#include "platform/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct Decoded {
    std::string data;
    std::string reply;
};

// Feeds `chunks` one read at a time to one line.
Decoded Decode(TelnetLine* line, std::initializer_list<std::string> chunks) {
    Decoded out;
    for (const std::string& chunk : chunks) {
        std::string bytes = chunk;
        std::string reply(2 * bytes.size() + 4, '\0');
        size_t replyLength = 0;
        size_t kept = TelnetDecode(line, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(),
                                   reinterpret_cast<uint8_t*>(reply.data()), &replyLength);
        out.data += bytes.substr(0, kept);
        out.reply += reply.substr(0, replyLength);
    }
    return out;
}

Decoded DecodeFresh(std::initializer_list<std::string> chunks, bool negotiate = false) {
    TelnetLine line;
    TelnetStart(&line, negotiate);
    return Decode(&line, chunks);
}

const std::string kNaws("\xFF\xFA\x1F\x00\x50\x00\x18\xFF\xF0", 9);
const std::string kTtype("\xFF\xFA\x18\x00XTERM\xFF\xF0", 11);

TEST(Telnet, ProtocolNeverReachesTheKeys) {
    const struct {
        const char* what;
        std::string in;
        std::string keys;
    } cases[] = {
        {"NAWS between keys", "A" + kNaws + "B", "AB"},
        {"TTYPE", kTtype + "7", "7"},
        {"NOP, AYT and GA", "\xFF\xF1x\xFF\xF6y\xFF\xF9z", "xyz"},
        {"IAC IAC is 255",
         "a\xFF\xFF"
         "b",
         "a\xFF"
         "b"},
        {"255 inside a subnegotiation stays in it", "\xFF\xFA\x1F\xFF\xFF\x50\xFF\xF0q", "q"},
        {"CR NUL is one Enter",
         std::string("\r\0"
                     "1",
                     3),
         "\r1"},
        {"CR LF is one Enter", "7\r\n", "7\r"},
        {"CR CR are two", "\r\r\n", "\r\r"},
        {"a lone LF stays", "\n", "\n"},
        {"an unclosed subnegotiation ended by a command", "\xFF\xFA\x18zz\xFF\xFB\x18k", "k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeFresh({c.in}).data, c.keys);
    }
}

TEST(Telnet, CommandsSplitAcrossReadsAreStillTakenWhole) {
    // Every split point of a stream with a subnegotiation, a request and an Enter.
    std::string stream = "A" + kNaws + "\xFF\xFD\x18" + "B\r\n" + "\xFF\xFF" + "C";
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        Decoded d = DecodeFresh({stream.substr(0, cut), stream.substr(cut)});
        EXPECT_EQ(d.data,
                  "AB\r\xFF"
                  "C");
        EXPECT_EQ(d.reply, "\xFF\xFC\x18");  // WONT TTYPE
    }
    // A lone IAC at the end of one read is the start of the next command.
    TelnetLine line;
    TelnetStart(&line, false);
    EXPECT_EQ(Decode(&line, {"x\xFF"}).data, "x");
    EXPECT_EQ(Decode(&line, {"\xF1y"}).data, "y");
}

TEST(Telnet, LongSubnegotiationIsSkippedInFixedState) {
    TelnetLine line;
    TelnetStart(&line, false);
    std::string body(64 * 1024, 'P');
    Decoded d = Decode(&line, {"\xFF\xFA\x1F", body.substr(0, 30000), body.substr(30000)});
    EXPECT_EQ(d.data, "");
    EXPECT_EQ(Decode(&line, {"\xFF\xF0"
                             "ok"})
                  .data,
              "ok");
}

TEST(Telnet, RequestsForOtherOptionsAreRefusedOnce) {
    TelnetLine line;
    TelnetStart(&line, false);
    // DO TTYPE, WILL NAWS, WILL ECHO (the caller's echo), DO TIMING-MARK.
    Decoded d = Decode(&line, {"\xFF\xFD\x18\xFF\xFB\x1F\xFF\xFB\x01\xFF\xFD\x06"});
    EXPECT_EQ(d.reply, "\xFF\xFC\x18\xFF\xFE\x1F\xFF\xFE\x01\xFF\xFC\x06");
    // Asked again, and told no: no answer at all, so no loop.
    d = Decode(&line, {"\xFF\xFD\x18\xFF\xFB\x1F\xFF\xFC\x18\xFF\xFE\x1F"});
    EXPECT_EQ(d.reply, "");
}

TEST(Telnet, OptionsTheDoorUses) {
    // Passive (the BBS agreed them): nothing to say to DO ECHO or WILL SGA.
    EXPECT_EQ(DecodeFresh({"\xFF\xFD\x01\xFF\xFB\x03"}).reply, "");
    // Told to stop echoing, it says it stops, once.
    TelnetLine line;
    TelnetStart(&line, false);
    EXPECT_EQ(Decode(&line, {"\xFF\xFE\x01\xFF\xFE\x01"}).reply, "\xFF\xFC\x01");
    // Asked again afterwards, it agrees.
    EXPECT_EQ(Decode(&line, {"\xFF\xFD\x01"}).reply, "\xFF\xFB\x01");
}

TEST(Telnet, OpeningAsksForCharacterModeAndItsAnswersGetNoReply) {
    TelnetLine line;
    TelnetStart(&line, true);
    uint8_t out[16];
    size_t n = TelnetOpening(&line, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n),
              "\xFF\xFB\x01"     // WILL ECHO
              "\xFF\xFB\x03"     // WILL SGA
              "\xFF\xFD\x03"     // DO SGA
              "\xFF\xFB\x00"     // WILL BINARY
              "\xFF\xFD\x00"s);  // DO BINARY
    // The client agrees to all, or refuses binary: no further word from us.
    Decoded d = Decode(&line, {"\xFF\xFD\x01\xFF\xFD\x03\xFF\xFB\x03"
                               "\xFF\xFE\x00\xFF\xFC\x00"s});
    EXPECT_EQ(d.reply, "");
}

TEST(Telnet, EscapeDoublesEvery255) {
    std::string in(
        "a\xFF\xFF"
        "b\xFF",
        5);
    std::string out(10, '\0');
    size_t n = TelnetEscape(reinterpret_cast<const uint8_t*>(in.data()), in.size(),
                            reinterpret_cast<uint8_t*>(out.data()));
    EXPECT_EQ(out.substr(0, n),
              "a\xFF\xFF\xFF\xFF"
              "b\xFF\xFF");
}

// The terminal type the door asks for: DO, the client's WILL answered with
// SEND, its IS answer kept (cut at 40 bytes) however the reads split it.
TEST(Telnet, TerminalTypeAskedAndAnswered) {
    const std::string will = "\xFF\xFB\x18"s;
    const std::string send = "\xFF\xFA\x18\x01\xFF\xF0"s;
    const std::string answer = "\xFF\xFA\x18\x00XTERM-256COLOR\xFF\xF0"s;
    const std::string stream = will + "k" + answer + "e";
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        TelnetLine line;
        TelnetStart(&line, true);
        uint8_t ask[8];
        EXPECT_EQ(std::string(reinterpret_cast<char*>(ask), TelnetAskTerminalType(&line, ask)),
                  "\xFF\xFD\x18"s);
        EXPECT_EQ(TelnetAskTerminalType(&line, ask), 0u) << "asked once";
        Decoded d = Decode(&line, {stream.substr(0, cut), stream.substr(cut)});
        EXPECT_EQ(d.data, "ke");
        EXPECT_EQ(d.reply, send);
        EXPECT_EQ(line.typeState, kTypeAnswered);
        EXPECT_STREQ(line.terminalType, "XTERM-256COLOR");
    }
    // A name too long is cut; a second answer or WILL changes nothing.
    TelnetLine line;
    TelnetStart(&line, true);
    uint8_t ask[8];
    TelnetAskTerminalType(&line, ask);
    std::string longName(60, 'V');
    Decoded d = Decode(&line, {will + "\xFF\xFA\x18\x00"s + longName + "\xFF\xF0"s + will +
                               "\xFF\xFA\x18\x00LINUX\xFF\xF0"s});
    EXPECT_EQ(d.reply, send);
    EXPECT_EQ(std::string(line.terminalType), longName.substr(0, 40));
}

TEST(Telnet, TerminalTypeRefusedOrNeverAsked) {
    TelnetLine line;
    TelnetStart(&line, true);
    uint8_t ask[8];
    TelnetAskTerminalType(&line, ask);
    Decoded d = Decode(&line, {"\xFF\xFC\x18"s});
    EXPECT_EQ(d.reply, "");
    EXPECT_EQ(line.typeState, kTypeRefused);
    // Unasked, an IS subnegotiation is skipped and keeps nothing.
    TelnetLine quiet;
    TelnetStart(&quiet, false);
    Decoded q = Decode(&quiet, {"\xFF\xFA\x18\x00XTERM\xFF\xF0ok"s});
    EXPECT_EQ(q.data, "ok");
    EXPECT_EQ(quiet.typeState, kTypeNotAsked);
    EXPECT_STREQ(quiet.terminalType, "");
}

}  // namespace
