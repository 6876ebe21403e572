// The serial driver on a pseudo-terminal linked as COM1: the receive ring and
// its XOFF/XON marks, the caller's XOFF and skip keys, a full ring, the FOSSIL
// back end, the line settings, and the endings of a lost or missing line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "comm/com_port.h"
#include "comm/serial_port.h"
#include "platform/clock.h"
#include "platform/serial_device.h"
#include "state/door_state.h"
#include "term/input.h"
#include "tests/fixtures.h"

namespace {

// Whether thread `tid` of this process sleeps (is blocked in a wait); false
// once it has ended.
bool ThreadAsleep(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    size_t paren = line.rfind(')');
    return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'S';
}

// Bytes read so far by the threads of this process other than the caller
// (the line's reader thread among them).
long OtherThreadsRead() {
    long total = 0;
    std::string self = std::to_string(gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) continue;
        std::ifstream io(task.path() / "io");
        std::string name;
        long count = 0;
        while (io >> name >> count)
            if (name == "rchar:") total += count;
    }
    return total;
}

// Something received, in either back end.
bool SomethingReceived() {
    if (door.config.useFossil == 1) return FossilCall(0x0C, 0, 0) != 0xFFFF;
    return UartRingFill(comPorts[0]) > 0;
}

class SerialTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDoorState();
        SetCallLimitsHook(CallLimitsReached);
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        ASSERT_EQ(symlink(ttyname(slave_), "COM1"), 0);
        door.comPort = 1;
        door.portSpeed = 2400;
        door.displayMode = 1;
        door.minutesLeft = 10;
        door.startTime = NowSeconds();
    }
    void TearDown() override {
        Caller();  // nothing left unread for the close to drain
        ClosePort();
        if (master_ >= 0) close(master_);
        close(slave_);
    }

    void Type(const std::string& bytes) {
        if (typed_ == 0) readBefore_ = OtherThreadsRead();
        typed_ += static_cast<long>(bytes.size());
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What reached the caller so far, after waiting (up to two seconds) for
    // at least `want` bytes: a mark written to the line behind the door's
    // output comes back after all of it, the positive sign that nothing
    // more is on its way.
    std::string Caller(size_t want = 0) {
        std::string got;
        std::swap(got, pending_);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        bool marked = false;
        for (;;) {
            size_t mark = marked ? got.find(kMark) : std::string::npos;
            if (mark != std::string::npos) {
                pending_ = got.substr(mark + 1);
                return got.substr(0, mark);
            }
            if (!marked && got.size() >= want) {
                if (master_ < 0 || write(slave_, &kMark, 1) != 1) return got;
                marked = true;
            }
            char buffer[4096];
            ssize_t n = master_ >= 0 ? read(master_, buffer, sizeof(buffer)) : -1;
            if (n > 0) {
                got.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (std::chrono::steady_clock::now() >= until) return got;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Waits until the line has handed the door everything typed on it: read
    // by the reader thread, as a byte reaches the line's queue only a moment
    // after it was typed.
    bool LineTaken() {
        bool taken = WaitFor([&] {
            int queued = -1;
            return OtherThreadsRead() - readBefore_ >= typed_ &&
                   ioctl(slave_, FIONREAD, &queued) == 0 && queued == 0;
        });
        typed_ = 0;
        return taken;
    }
    template <class Pred>
    bool WaitFor(Pred pred, int ms = 2000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    termios LineSettings() {
        termios settings{};
        EXPECT_EQ(tcgetattr(slave_, &settings), 0);
        return settings;
    }

    static constexpr char kMark = '\x01';  // never sent by the door in these tests
    fixtures::TempDir dir_;
    std::string pending_;
    int master_ = -1;
    int slave_ = -1;
    long readBefore_ = 0;  // OtherThreadsRead() before the first byte typed since
    long typed_ = 0;       // the last LineTaken
};

TEST_F(SerialTest, RingSendsXoffAtHighWaterAndOneXonBelowLowWater) {
    OpenPort();
    const ComPort& port = comPorts[0];
    // 2400 bit/s: 240 characters a second, the smallest ring.
    EXPECT_EQ(port.bufferSize, 2048);
    EXPECT_EQ(port.highWater, 2048 - 240);
    EXPECT_EQ(port.lowWater, 144);
    Type(std::string(port.highWater, 'a'));  // at the mark, not above it
    ASSERT_TRUE(WaitFor([&] { return UartRingFill(port) == port.highWater; }));
    EXPECT_EQ(Caller(), "");
    Type("b");
    EXPECT_EQ(Caller(1), "\x13");
    EXPECT_EQ(port.xoffSent, 1);

    int read = 0;
    while (UartRingFill(port) >= port.lowWater) {
        ASSERT_NE(ReceiveChar(), 0);
        ++read;
        if (read < port.highWater + 1 - port.lowWater) {
            EXPECT_EQ(Caller(), "") << read;
        }
    }
    EXPECT_EQ(Caller(1), "\x11");
    EXPECT_EQ(port.xoffSent, 0);
    PurgeInput();
    EXPECT_EQ(ReceiveChar(), 0);
    EXPECT_EQ(Caller(), "");
}

TEST_F(SerialTest, CallersXoffHoldsOutputUntilHisNextByteWhichIsNotStored) {
    OpenPort();
    Type("\x13");
    ASSERT_TRUE(WaitFor([] { return comPorts[0].xoffReceived == 1; }));
    std::atomic<pid_t> senderTid{0};
    std::thread sender([&] {
        senderTid = gettid();
        SendString("held text");  // waits while held
    });
    ASSERT_TRUE(WaitFor([&] { return ThreadAsleep(senderTid); }));
    EXPECT_EQ(Caller(), "");
    Type(std::string(1, '\0'));
    ASSERT_TRUE(LineTaken());
    EXPECT_TRUE(WaitFor([&] { return ThreadAsleep(senderTid); }));
    EXPECT_EQ(Caller(), "");  // NUL neither releases nor is stored
    Type("q");
    sender.join();
    EXPECT_EQ(Caller(), "held text");
    EXPECT_EQ(ReceiveChar(), 0x13);  // the XOFF itself is input
    EXPECT_EQ(ReceiveChar(), 0);     // the releasing byte is not
}

TEST_F(SerialTest, HeldOutputIsDroppedWhenTheTimeIsUp) {
    OpenPort();
    Type("\x13");
    ASSERT_TRUE(WaitFor([] { return comPorts[0].xoffReceived == 1; }));
    door.minutesLeft = 0;
    SendString("never");
    FlushOutput();
    Type("x");
    EXPECT_EQ(Caller(), "");
}

TEST_F(SerialTest, SkipKeysWhileOutputIsSkippableAndStoredAsInput) {
    OpenPort();
    struct {
        uint8_t skipBefore;
        char key;
        uint8_t skipAfter;
    } cases[] = {{1, ' ', 2}, {1, '\x0b', 2}, {0, ' ', 0}, {2, ' ', 2}, {1, 'x', 1}};
    for (const auto& c : cases) {
        door.outputSkip = c.skipBefore;
        Type(std::string(1, c.key));
        ASSERT_TRUE(WaitFor([] { return UartRingFill(comPorts[0]) == 1; }));
        EXPECT_EQ(door.outputSkip, c.skipAfter) << int(c.key);
        EXPECT_EQ(ReceiveChar(), static_cast<uint8_t>(c.key));
    }
}

TEST_F(SerialTest, FullRingDropsWhatTheCallerSendsPastIt) {
    OpenPort();
    const ComPort& port = comPorts[0];
    // Every byte value but the flow control ones, far past the ring's size.
    std::string flood;
    for (int i = 0; flood.size() < 3000; ++i) {
        char c = static_cast<char>(i % 256);
        if (c != 0x13 && c != 0) flood += c;
    }
    Type(flood);
    ASSERT_TRUE(WaitFor([&] { return UartRingFill(port) == port.bufferSize - 1u; }));
    // The ring fills before the reader has taken the whole flood off the
    // line: wait until it has, so what it drops is dropped before we read.
    ASSERT_TRUE(WaitFor([&] {
        int pending = -1;
        return ioctl(slave_, FIONREAD, &pending) == 0 && pending == 0;
    }));
    EXPECT_EQ(Caller(1), "\x13");
    std::string got;
    for (int i = 0; i < port.bufferSize - 1; ++i) got += static_cast<char>(ReceiveChar());
    EXPECT_EQ(got, flood.substr(0, port.bufferSize - 1));
    EXPECT_EQ(UartRingFill(port), 0u);
}

TEST_F(SerialTest, LineSettingsAndRingSizeFollowTheCall) {
    struct {
        int16_t mode;
        uint16_t portSpeed;
        uint16_t locked;
        speed_t speed;
        uint16_t ring;
    } cases[] = {
        {1, 2400, 0, B2400, 2048},
        {7, 9600, 0, B9600, 2880},
        {0, 2400, 1152, B115200, 34560},
        {0, 2400, 576, B57600, 17280},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.portSpeed);
        door.displayMode = c.mode;
        door.portSpeed = c.portSpeed;
        door.config.lockedSpeed = c.locked;
        OpenPort();
        termios settings = LineSettings();
        EXPECT_EQ(cfgetospeed(&settings), c.speed);
        EXPECT_EQ(settings.c_cflag & (PARODD | CSTOPB | HUPCL), 0u);
        EXPECT_EQ(settings.c_lflag & (ECHO | ICANON), 0u);
        EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), 0u);  // the door's own XON/XOFF
        EXPECT_EQ(comPorts[0].bufferSize, c.ring);
        ClosePort();
        // Closing puts back what was found, HUPCL off, DTR left up.
        EXPECT_NE(LineSettings().c_lflag & ICANON, 0u);
        EXPECT_EQ(LineSettings().c_cflag & HUPCL, 0u);
    }
}

// The kernel's view of the line with its speed in bit/s (termios2), which
// also holds speeds that have no B constant.
struct KernelLine {
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed, c_ospeed;
};

// Modem speeds between the standard ones (14400, 28800) run the line at
// that speed, as the UART's divisor does, not at the next standard one.
TEST_F(SerialTest, LineRunsAtTheCallsOwnSpeed) {
    for (uint16_t speed : {uint16_t{14400}, uint16_t{28800}, uint16_t{9600}}) {
        SCOPED_TRACE(speed);
        door.portSpeed = speed;
        OpenPort();
        KernelLine kernel{};
        ASSERT_EQ(ioctl(slave_, _IOR('T', 0x2A, KernelLine), &kernel), 0);
        EXPECT_EQ(kernel.c_ospeed, speed);
        EXPECT_EQ(kernel.c_ispeed, speed);
        ClosePort();
    }
}

// A pseudo-terminal keeps 8 bits whatever it is told, so a 7E1 line is framed
// by the driver: even parity in bit 7 out, bit 7 stripped in.
TEST_F(SerialTest, SevenEvenLineFramesEveryByte) {
    for (int fossil : {0, 1}) {
        SCOPED_TRACE(fossil);
        door.config.useFossil = static_cast<int16_t>(fossil);
        door.displayMode = 7;
        OpenPort();
        SendString("ABC\x1b[0m");
        FlushOutput();
        std::string got = Caller(7);
        EXPECT_EQ(got,
                  "AB\xC3\x1b\xDB"
                  "0\xED");
        for (unsigned char c : got) EXPECT_EQ(__builtin_parity(c), 0) << int(c);
        Type("\xC1\xE2");
        ASSERT_TRUE(WaitFor([] { return SomethingReceived(); }));
        EXPECT_EQ(ReceiveChar(), 'A');
        EXPECT_EQ(ReceiveChar(), 'b');
        ClosePort();
    }
}

// Output collects until it is flushed or the buffer is full: a screen made of
// many small pieces leaves in one write, a long one in 4 KB writes.
TEST_F(SerialTest, OutputCollectsUntilFlushedOrFull) {
    for (int fossil : {0, 1}) {
        SCOPED_TRACE(fossil);
        door.config.useFossil = static_cast<int16_t>(fossil);
        OpenPort();
        std::string screen;
        long before = SerialWriteCalls();
        for (int i = 0; i < 200; ++i) {
            char piece[32];
            std::snprintf(piece, sizeof piece, "\x1b[%d;1Hrow %d", i % 24 + 1, i);
            SendString(piece);
            screen += piece;
        }
        EXPECT_EQ(SerialWriteCalls() - before, 0);
        EXPECT_EQ(Caller(), "");
        FlushOutput();
        EXPECT_EQ(SerialWriteCalls() - before, 1);
        EXPECT_EQ(Caller(screen.size()), screen);

        std::string big(10000, 'x');
        before = SerialWriteCalls();
        SendString(big.c_str());
        EXPECT_EQ(SerialWriteCalls() - before, 2);  // two full buffers went by themselves
        EXPECT_EQ(Caller(8192), big.substr(0, 8192));
        ClosePort();  // the drain at close sends the rest
        EXPECT_EQ(SerialWriteCalls() - before, 3);
        EXPECT_EQ(Caller(big.size() - 8192), big.substr(8192));
    }
}

// The skip check sends nothing on a line that keeps up until a kilobyte
// waits (a slow line, which gets every piece, is the title's end-to-end case).
TEST_F(SerialTest, SkipCheckSendsInPiecesOnAFreeLine) {
    OpenPort();
    SendString("first");
    FlushOutput();  // one write: the line keeps up
    EXPECT_EQ(Caller(5), "first");
    long before = SerialWriteCalls();
    std::string row(100, 'r');
    for (int i = 0; i < 10; ++i) {
        SendString(row.c_str());
        FlushAtSkipCheck();
    }
    EXPECT_EQ(SerialWriteCalls() - before, 0);
    SendString(row.c_str());
    FlushAtSkipCheck();
    EXPECT_EQ(SerialWriteCalls() - before, 1);
    EXPECT_EQ(Caller(1100), std::string(1100, 'r'));
}

TEST_F(SerialTest, FossilBackEndSendsReceivesAndSetsTheLine) {
    door.config.useFossil = 1;
    door.displayMode = 7;
    OpenPort();
    termios settings = LineSettings();
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
    EXPECT_EQ(cfgetospeed(&settings), B2400);

    std::string screen(6000, 'y');  // more than the driver's buffer
    SendString(screen.c_str());
    FlushOutput();
    std::string got = Caller();
    for (int i = 0; i < 20 && got.size() < screen.size(); ++i) {
        CarrierCheck();
        ReceiveChar();  // a peek hands on waiting output
        got += Caller();
    }
    EXPECT_EQ(got, screen.replace(0, screen.size(), screen.size(), '\xf9'));  // 'y' framed
    Type("ab\xff");
    ASSERT_TRUE(WaitFor([] { return FossilCall(0x0C, 0, 0) != 0xFFFF; }));
    EXPECT_EQ(ReceiveChar(), 'a');
    EXPECT_EQ(ReceiveChar(), 'b');
    EXPECT_EQ(ReceiveChar(), 0x7F);  // seven data bits
    EXPECT_EQ(ReceiveChar(), 0);
    EXPECT_EQ(FossilCall(0x03, 0, 0) & 0x0080, 0x0080);  // carrier
}

TEST_F(SerialTest, FossilBaudCodes) {
    door.config.useFossil = 1;
    struct {
        uint16_t locked;
        speed_t speed;
    } cases[] = {{1152, B38400}, {576, B19200}, {24, B2400}, {144, B1200}};
    for (const auto& c : cases) {
        door.config.lockedSpeed = c.locked;
        OpenPort();
        termios settings = LineSettings();
        EXPECT_EQ(cfgetospeed(&settings), c.speed) << c.locked;
        ClosePort();
    }
}

TEST_F(SerialTest, LostCarrierEndsTheCallWithReasonOne) {
    for (int fossil : {0, 1}) {
        SCOPED_TRACE(fossil);
        door.config.useFossil = static_cast<int16_t>(fossil);
        // The door in a child; the caller (this process) hangs up on it.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(master_);
            OpenPort();
            CarrierCheck();
            SendString("R");
            FlushOutput();
            for (int i = 0; i < 500; ++i) {
                CarrierCheck();
                ReceiveChar();
                poll(nullptr, 0, 10);
            }
            _exit(9);
        }
        EXPECT_EQ(Caller(1), "R");
        close(master_);
        master_ = -1;
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // A fresh line for the next round.
        close(slave_);
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        ASSERT_EQ(unlink("COM1"), 0);
        ASSERT_EQ(symlink(ttyname(slave_), "COM1"), 0);
    }
}

TEST_F(SerialTest, PortThatWillNotOpenEndsWithReasonThree) {
    ASSERT_EQ(unlink("COM1"), 0);
    ASSERT_EQ(symlink("/nonexistent/tty", "COM1"), 0);
    for (int fossil : {0, 1}) {
        door.config.useFossil = static_cast<int16_t>(fossil);
        EXPECT_EXIT(
            {
                CarrierCheck();  // at start-up a missing device is not a lost carrier
                OpenPort();
                std::exit(9);
            },
            ::testing::ExitedWithCode(3), "")
            << fossil;
    }
}

TEST_F(SerialTest, LocalCallTouchesNoPort) {
    door.comPort = 0;
    ASSERT_EQ(unlink("COM1"), 0);
    OpenPort();
    SendString("nothing");
    CarrierCheck();
    EXPECT_EQ(ReceiveChar(), 0);
    EXPECT_FALSE(SerialIsOpen());
}

}  // namespace
