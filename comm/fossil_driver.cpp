// The in-process FOSSIL driver: the functions the door uses, with their
// status words, over the line device; XON/XOFF is the kernel's.
#include <cstring>

#include "comm/com_port.h"
#include "platform/clock.h"
#include "platform/serial_device.h"

namespace {

constexpr uint16_t kRevisionAndTop = 0x051B;  // revision 5, functions up to 1Bh
constexpr int kTransmitWaitMs = 30 * 1000;
constexpr uint16_t kTimedOut = 0x8000;

// Line status (high byte): data ready, room to transmit, all sent.
constexpr uint16_t kDataReady = 0x0100;
constexpr uint16_t kTransmitRoom = 0x2000;
constexpr uint16_t kTransmitEmpty = 0x4000;
// Modem status (low byte): carrier detect, clear to send, and bit 3 that a
// FOSSIL always sets.
constexpr uint16_t kCarrier = 0x0080;
constexpr uint16_t kClearToSend = 0x0010;
constexpr uint16_t kAlwaysSet = 0x0008;

struct Driver {
    bool active = false;
    long speed = 0;
    bool sevenEven = false;
    bool xonOutput = false;
    bool xonInput = false;
    int peeked = -1;  // a byte read by 0Ch and not yet taken by 02h
    size_t pending = 0;
    uint8_t transmit[4096];
};

Driver driver;

void Reconfigure() {
    SerialConfigure(driver.speed, driver.sevenEven, driver.xonOutput, driver.xonInput);
}

// Hands waiting output to the device for at most `waitMs`.
void Push(int waitMs) {
    if (driver.pending == 0) return;
    long n = SerialWrite(driver.transmit, driver.pending, waitMs);
    if (n < 0) {
        driver.pending = 0;  // the line is gone: nothing can be sent any more
        return;
    }
    std::memmove(driver.transmit, driver.transmit + n, driver.pending - static_cast<size_t>(n));
    driver.pending -= static_cast<size_t>(n);
}

bool ByteWaiting() {
    if (driver.peeked >= 0) return true;
    uint8_t c;
    if (SerialReadNow(&c, 1) != 1) return false;
    driver.peeked = c;
    return true;
}

// The transmit side alone, without a system call (01h runs once a byte).
uint16_t TransmitStatus() {
    uint16_t status = kAlwaysSet;
    if (driver.pending < sizeof(driver.transmit)) status |= kTransmitRoom;
    if (!SerialLost()) status |= kCarrier;
    return status;
}

uint16_t Status() {
    Push(0);
    uint16_t status = kAlwaysSet;
    if (ByteWaiting()) status |= kDataReady;
    if (driver.pending < sizeof(driver.transmit)) status |= kTransmitRoom;
    if (driver.pending == 0 && SerialDrain(0)) status |= kTransmitEmpty;
    if (SerialCarrier()) status |= kCarrier;
    if (SerialClearToSend()) status |= kClearToSend;
    return status;
}

long BaudFromCode(uint8_t code) {
    static const long kBauds[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};
    return kBauds[code >> 5];
}

}  // namespace

uint16_t FossilCall(uint8_t function, uint16_t port, uint8_t argument, uint16_t* bx) {
    if (function != kFossilInit && !driver.active) return 0;
    switch (function) {
        case kFossilSetLine:  // the format as below
            driver.speed = BaudFromCode(argument);
            driver.sevenEven = (argument & 0x1F) == 0x1A;
            Reconfigure();
            return Status();
        case kFossilTransmit: {  // waiting for room
            if (driver.pending == sizeof(driver.transmit)) Push(kTransmitWaitMs);
            if (driver.pending == sizeof(driver.transmit)) return TransmitStatus() | kTimedOut;
            if (!SerialLost()) driver.transmit[driver.pending++] = argument;
            return TransmitStatus();
        }
        case kFossilReceive: {  // waiting for a byte
            int64_t deadline = MonotonicMillis() + kTransmitWaitMs;
            while (!ByteWaiting()) {
                if (!SerialCarrier() || MonotonicMillis() >= deadline) return kTimedOut;
                SerialWaitNews(10);
            }
            uint8_t c = static_cast<uint8_t>(driver.peeked);
            driver.peeked = -1;
            return c;
        }
        case kFossilStatus:
            return Status();
        case kFossilInit: {  // the signature, or 0 when the port will not open
            if (!driver.active) {
                if (port > 3 || !SerialOpen(port + 1)) return 0;
                driver = Driver{};
                driver.active = true;
                SerialWakeOnDevice();
            }
            if (bx) *bx = kRevisionAndTop;
            return kFossilSignature;
        }
        case kFossilDeinit:
            SerialClose();
            driver = Driver{};
            return 0;
        case kFossilPurgeOutput:
            driver.pending = 0;
            SerialDiscardOutput();
            return 0;
        case kFossilPurgeInput:
            driver.peeked = -1;
            SerialDiscardInput();
            return 0;
        case kFossilPeek:  // the next byte, or FFFFh
            Push(0);
            return ByteWaiting() ? static_cast<uint16_t>(driver.peeked) : 0xFFFF;
        case kFossilFlowControl:  // bit 0 XON/XOFF on transmit, bit 3 on receive
            driver.xonOutput = argument & 0x01;
            driver.xonInput = argument & 0x08;
            Reconfigure();
            return 0;
        default:
            return 0xFFFF;
    }
}

void FossilTransmitPending() {
    if (driver.active) Push(0);
}
