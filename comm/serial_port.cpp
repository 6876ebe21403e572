// The caller's line as the door sees it: the ComPort table (with the IRQ
// settings, which Linux does not use), and the six operations over either
// back end (own driver or FOSSIL).
#include "comm/serial_port.h"

#include <algorithm>
#include <cstring>

#include "comm/com_port.h"
#include "leave/leave_door.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/serial_device.h"
#include "platform/signals.h"
#include "platform/wait.h"
#include "state/door_state.h"

ComPort comPorts[4] = {
    {0,    0,    0, 0,   0x3FB, 0x3FD, 0x3FC, 0x3FE, 0x3F8, 0x3FA, 0x3F9,
     0x0C, 0xEF, 0, {0}, {0},   0,     0,     {0},   {0},   0,     nullptr},
    {0,    0,    0, 0,   0x2FB, 0x2FD, 0x2FC, 0x2FE, 0x2F8, 0x2FA, 0x2F9,
     0x0B, 0xF7, 0, {0}, {0},   0,     0,     {0},   {0},   0,     nullptr},
    {0,    0,    0, 0,   0x3EB, 0x3ED, 0x3EC, 0x3EE, 0x3E8, 0x3EA, 0x3E9,
     0x0C, 0xEF, 0, {0}, {0},   0,     0,     {0},   {0},   0,     nullptr},
    {0,    0,    0, 0,   0x2EB, 0x2ED, 0x2EC, 0x2EE, 0x2E8, 0x2EA, 0x2E9,
     0x0B, 0xF7, 0, {0}, {0},   0,     0,     {0},   {0},   0,     nullptr},
};

namespace {

constexpr int kFossilTimeouts = 3;
constexpr int64_t kCloseWaitMs = 30 * 1000;

enum PortState { kNotOpened, kOpen, kClosed };
PortState portState = kNotOpened;

// What SendString was given and the line has not had yet: it leaves in one
// write where the door is about to wait, when full, and at the skip checks.
char pending[4096];
size_t pendingLength = 0;
bool flushing = false;  // the send below may wait (XOFF), and waits flush
// The last flush took more than one write (the line had no room for it at
// once), or nothing was sent yet.
bool lineSlow = true;
// At a skip check on a line that keeps up, output goes in pieces this big.
constexpr size_t kSkipPiece = 1024;
// A FOSSIL send was given up at the call's time or idle limit: the line
// takes nothing, so the rest of the call (its farewell) does not wait for it.
bool gaveUpAtLimit = false;

bool UseFossil() {
    return door.config.useFossil == 1;
}

int PortIndex() {
    return door.comPort - 1;
}

// The character format and baud code of FOSSIL function 00h.
uint8_t FossilLineParameters(uint16_t speed) {
    uint8_t format = door.displayMode == kText7E1Mode ? 0x1A : 0x03;
    static const struct {
        uint16_t speed;
        uint8_t code;
    } kCodes[] = {{300, 0x40},  {600, 0x60},   {1200, 0x80},  {2400, 0xA0},  {4800, 0xC0},
                  {9600, 0xE0}, {19200, 0x00}, {38400, 0x20}, {57600, 0x00}, {1152, 0x20}};
    uint8_t baud = 0x80;
    for (const auto& entry : kCodes) {
        if (entry.speed == speed) baud = entry.code;
    }
    return static_cast<uint8_t>(format | baud);
}

// The call's limits, from term/ through SetCallLimitsHook.
bool (*callLimitsHook)() = nullptr;

// ---- The FOSSIL driver's operations.

void FossilOpen(int index, uint16_t speed) {
    uint16_t functions = 0;
    if (FossilCall(kFossilInit, static_cast<uint16_t>(index), 0, &functions) != kFossilSignature)
        LeaveDoor(kLeavePortUnavailable);
    if ((functions & 0xFF) < 0x1B) LeaveDoor(kLeaveIncompatibleFossil);
    FossilCall(kFossilSetLine, static_cast<uint16_t>(index), FossilLineParameters(speed));
    FossilCall(kFossilFlowControl, static_cast<uint16_t>(index), 0x0D);
    FossilCall(kFossilPurgeOutput, static_cast<uint16_t>(index), 0);
    FossilCall(kFossilPurgeInput, static_cast<uint16_t>(index), 0);
}

void FossilClose(int index) {
    int64_t start = MonotonicMillis();
    while (!gaveUpAtLimit &&
           !(FossilCall(kFossilStatus, static_cast<uint16_t>(index), 0) & 0x4000) &&
           MonotonicMillis() - start < kCloseWaitMs) {
        SerialWaitNews(10);
    }
    FossilCall(kFossilDeinit, static_cast<uint16_t>(index), 0);
}

void FossilSend(int index, const char* bytes, size_t length) {
    int timeouts = 0;
    if (gaveUpAtLimit && LineCallLimitsReached()) length = 0;
    for (size_t i = 0; i < length;) {
        uint16_t status = FossilCall(kFossilTransmit, static_cast<uint16_t>(index),
                                     static_cast<uint8_t>(bytes[i]));
        if (status & 0x8000) {
            // The time or idle limit passed meanwhile: the text is given up.
            if (LineCallLimitsReached()) {
                gaveUpAtLimit = true;
                break;
            }
            if (++timeouts == kFossilTimeouts) {
                flushing = false;
                LeaveDoor(kLeaveSendTimeout);
            }
            continue;  // the same byte again
        }
        ++i;
    }
    FossilTransmitPending();
}

int FossilReceive(int index) {
    uint16_t port = static_cast<uint16_t>(index);
    if (FossilCall(kFossilPeek, port, 0) == 0xFFFF) return 0;
    return FossilCall(kFossilReceive, port, 0) & 0xFF;
}

void FossilPurge(int index) {
    FossilCall(kFossilPurgeInput, static_cast<uint16_t>(index), 0);
}

// The kernel holds a FOSSIL line's output itself.
bool FossilHolds(int) {
    return false;
}

// ---- The door's own driver's operations.

void UartDriverOpen(int index, uint16_t speed) {
    if (!SerialOpen(index + 1)) LeaveDoor(kLeavePortUnavailable);
    if (door.displayMode == kText7E1Mode) {
        UartOpen(index, speed, 3, 0, 2, 1);
    } else {
        UartOpen(index, speed, 0, 0, 3, 1);
    }
}

void UartDriverClose(int index) {
    SerialDrain(static_cast<int>(kCloseWaitMs));
    UartClose(index);
}

int UartDriverReceive(int index) {
    int c = UartReadChar(index);
    if (c < 0) {
        // Empty: stop WaitForInput waking for the ring, then look once more
        // for a byte stored meanwhile.
        SerialWakeClear();
        c = UartReadChar(index);
    }
    return c < 0 ? 0 : c;
}

void UartDriverPurge(int index) {
    while (UartReadChar(index) >= 0) {
    }
    SerialWakeClear();
}

// The two drivers behind the same operations, one chosen when the port opens.
struct LineDriver {
    void (*open)(int index, uint16_t speed);  // ends the call when it cannot
    void (*close)(int index);                 // after what waits has gone
    void (*send)(int index, const char* bytes, size_t length);
    int (*receive)(int index);       // the next byte, 0 when none waits
    void (*purge)(int index);        // drops what the caller sent
    bool (*holdsOutput)(int index);  // the caller's XOFF holds what we send
};

constexpr LineDriver kFossilDriver = {FossilOpen,    FossilClose, FossilSend,
                                      FossilReceive, FossilPurge, FossilHolds};
constexpr LineDriver kUartDriver = {UartDriverOpen,    UartDriverClose, UartSendText,
                                    UartDriverReceive, UartDriverPurge, UartOutputHeld};
const LineDriver* driver = &kUartDriver;

}  // namespace

void SetCallLimitsHook(bool (*reached)()) {
    callLimitsHook = reached;
}

bool LineCallLimitsReached() {
    return callLimitsHook != nullptr && callLimitsHook();
}

void SetPortIrq(int index, uint8_t irq) {
    if (index < 0 || index > 3) return;
    if (irq == 0 || irq > 9) irq = kDefaultComIrq[index];
    ComPort& port = comPorts[index];
    if (irq < 8) {
        port.vector = static_cast<uint16_t>(8 + irq);
        port.picMask = static_cast<uint16_t>(255 - (1 << irq));
    } else {
        // Lines 8 and 9 sit on the second controller (vectors 70h up).
        port.vector = static_cast<uint16_t>(0x70 + irq - 8);
        port.picMask = static_cast<uint16_t>(255 - (1 << (irq - 8)));
    }
}

void OpenPort() {
    if (door.comPort == 0) return;
    uint16_t locked = door.config.lockedSpeed;
    uint16_t speed = locked == 0      ? door.portSpeed
                     : locked == 1152 ? uint16_t{1152}
                                      : static_cast<uint16_t>(locked * 100);
    driver = UseFossil() ? &kFossilDriver : &kUartDriver;
    driver->open(PortIndex(), speed);
    portState = kOpen;
    SetWaitHook(FlushOutput);
}

void ClosePort() {
    if (door.comPort == 0) return;
    if (portState != kOpen) {
        // Opened by the carrier check only.
        if (SerialIsOpen()) SerialClose();
        portState = kClosed;
        return;
    }
    FlushOutput();
    SetWaitHook(nullptr);
    portState = kClosed;
    driver->close(PortIndex());
}

void SendString(const char* text) {
    if (door.comPort == 0 || portState != kOpen) return;
    size_t length = std::strlen(text);
    while (length > 0) {
        if (pendingLength == sizeof pending) FlushOutput();
        size_t n = std::min(length, sizeof pending - pendingLength);
        std::memcpy(pending + pendingLength, text, n);
        pendingLength += n;
        text += n;
        length -= n;
    }
    // Held by the caller's XOFF: wait here, as the byte-wise driver did.
    if (driver->holdsOutput(PortIndex())) FlushOutput();
}

void FlushOutput() {
    if (pendingLength == 0 || flushing || door.comPort == 0 || portState != kOpen) return;
    // Taken out first: the call may end inside (a lost carrier, a FOSSIL
    // time-out), and the ending's own output must not repeat this. A UTF-8
    // terminal gets each byte as its character.
    static char sending[3 * sizeof pending];
    size_t length = 0;
    if (SerialUsesUtf8()) {
        for (size_t i = 0; i < pendingLength; ++i)
            length += Cp437ToUtf8(static_cast<uint8_t>(pending[i]), sending + length);
    } else {
        length = pendingLength;
        std::memcpy(sending, pending, length);
    }
    pendingLength = 0;
    flushing = true;
    long writesBefore = SerialWriteCalls();
    driver->send(PortIndex(), sending, length);
    lineSlow = SerialWriteCalls() - writesBefore > 1;
    flushing = false;
    // The call's first log lines are made durable once the caller has his
    // first bytes, not before them.
    // A failure is logged by log/ at its next line (comm/ does not write the log).
    if (!FileSyncLater(&door.logSyncHandle)) door.logSyncError = errno;
}

void FlushAtSkipCheck() {
    if (lineSlow || pendingLength >= kSkipPiece) FlushOutput();
}

int ReceiveChar() {
    if (door.comPort == 0 || portState != kOpen) return 0;
    return driver->receive(PortIndex());
}

void PurgeInput() {
    if (door.comPort == 0 || portState != kOpen) return;
    driver->purge(PortIndex());
}

void CarrierCheck() {
    if (HangupSignalled()) LeaveDoor(kLeaveCarrierLost);
    if (door.comPort == 0 || portState == kClosed) return;
    // At start-up the device is opened to read its modem lines; a device
    // that will not open is OpenPort's to report.
    if (!SerialIsOpen() && !SerialOpen(door.comPort)) return;
    if (!SerialCarrier()) LeaveDoor(kLeaveCarrierLost);
}
