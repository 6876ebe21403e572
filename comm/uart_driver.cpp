// The door's own serial driver: the receive ring filled by the reader thread,
// XON/XOFF both ways, the caller's skip keys, and sending held by the
// caller's XOFF or a missing clear-to-send.
#include <atomic>
#include <new>

#include "comm/com_port.h"
#include "comm/serial_port.h"
#include "leave/leave_door.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial_device.h"
#include "platform/signals.h"
#include "platform/wait.h"
#include "state/door_state.h"

namespace {

constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
constexpr int64_t kClearToSendWaitMs = 300 * 1000;
// A line that has taken nothing for this long, with the call's time or idle
// limit passed, gets no more of the text.
constexpr int64_t kStuckAtLimitMs = 1000;

// The port the reader thread serves (one port is open at a time).
std::atomic<int> receivingPort{0};

// The caller holds our output: wait for his next byte, keeping the carrier
// and the call's limits checked. False when the time is up or the caller
// idle too long (drop the output).
bool WaitWhileHeld(ComPort& port) {
    while (port.flowControl && port.xoffReceived) {
        CarrierCheck();
        if (LineCallLimitsReached()) return false;
        ConsoleRefreshIfDue();
        SerialWaitNews(MillisToNextSecond());  // the caller's next byte, or the clock
    }
    return true;
}

}  // namespace

bool UartOutputHeld(int index) {
    const ComPort& port = comPorts[index];
    return port.flowControl && port.xoffReceived;
}

unsigned UartRingFill(const ComPort& port) {
    if (port.bufferSize == 0) return 0;
    return (port.head + port.bufferSize - port.tail) % port.bufferSize;
}

void UartOpen(int index, uint16_t speed, int parity, int stop, int data, int flow) {
    ComPort& port = comPorts[index];
    long bps = speed == 1152 ? 115200L : speed;
    port.divisor = bps > 0 ? static_cast<uint16_t>(115200 / bps) : 0;
    port.dataBits = static_cast<uint16_t>(data);
    port.parity = static_cast<uint16_t>(parity);
    port.stopBits = static_cast<uint16_t>(stop);
    port.flowControl = static_cast<uint16_t>(flow);

    // Three seconds of input from 9600 bit/s up, 2048 bytes below.
    unsigned cps = static_cast<unsigned>(bps / 10);
    unsigned size = port.bufferSize;
    if (port.buffer == nullptr) {
        size = cps < 960 ? 2048 : 3 * cps;
    } else if (size < 2 * cps) {
        size = 3 * cps;
    }
    if (port.buffer == nullptr || size != port.bufferSize) {
        delete[] port.buffer;
        port.buffer = new (std::nothrow) uint8_t[size];
        port.bufferSize = port.buffer ? static_cast<uint16_t>(size) : 0;
        if (port.buffer == nullptr) LeaveDoor(kLeaveNoMemory);
    }
    port.head = 0;
    port.tail = 0;
    port.xoffSent = 0;
    port.xoffReceived = 0;
    if (flow == 1) {
        port.highWater = static_cast<uint16_t>(size > cps ? size - cps : 0);
        port.lowWater = static_cast<uint16_t>(6 * cps / 10);
    }

    // Line control 03h is 8N1, 1Ah 7E1.
    int lineControl = parity * 8 + stop * 4 + data;
    SerialConfigure(bps, lineControl == 0x1A, false, false);
    receivingPort = index;
    SerialStartReader(UartReceive);
}

void UartClose(int index) {
    ComPort& port = comPorts[index];
    SerialStopReader();
    delete[] port.buffer;
    port.buffer = nullptr;
    port.bufferSize = 0;
    port.head = 0;
    port.tail = 0;
    SerialClose();
}

void UartReceive(uint8_t c) {
    ComPort& port = comPorts[receivingPort];
    if (port.buffer == nullptr) return;
    if (port.flowControl == 1 && port.xoffReceived) {
        // Any byte but NUL resumes our output; it is not kept.
        if (c != 0) port.xoffReceived = 0;
    } else {
        if (port.flowControl == 1) {
            uint8_t running = 1;
            if ((c == 0x0B || c == 0x20) && door.outputSkip == 1) {
                door.outputSkip.compare_exchange_strong(running, 2);
            } else if (c == kXoff) {
                port.xoffReceived = 1;
            }
        }
        // A caller who ignores our XOFF loses what no longer fits.
        uint16_t head = port.head;
        uint16_t next = static_cast<uint16_t>(head + 1 == port.bufferSize ? 0 : head + 1);
        if (next != port.tail) {
            port.buffer[head] = c;
            port.head = next;
        }
    }
    if (port.flowControl == 1 && !port.xoffSent && UartRingFill(port) > port.highWater) {
        port.xoffSent = 1;
        SerialWriteNow(kXoff);
    }
}

int UartReadChar(int index) {
    ComPort& port = comPorts[index];
    if (port.buffer == nullptr) return -1;
    uint16_t tail = port.tail;
    if (port.head == tail) return -1;
    uint8_t c = port.buffer[tail];
    port.tail = static_cast<uint16_t>(tail + 1 == port.bufferSize ? 0 : tail + 1);
    if (port.flowControl == 1 && port.xoffSent && UartRingFill(port) < port.lowWater) {
        UartSendChar(index, kXon);
        port.xoffSent = 0;
    }
    return c;
}

void UartSendChar(int index, uint8_t c) {
    UartSendText(index, reinterpret_cast<const char*>(&c), 1);
}

void UartSendText(int index, const char* text, size_t length) {
    ComPort& port = comPorts[index];
    size_t done = 0;
    int64_t stuckSince = -1;  // no clear-to-send, or the device takes nothing
    while (done < length) {
        if (!WaitWhileHeld(port)) return;
        if (HangupSignalled()) return;  // CarrierCheck ends the call
        int64_t now = MonotonicMillis();
        bool overdue = stuckSince >= 0 && now - stuckSince >= kClearToSendWaitMs;
        if (stuckSince >= 0 && now - stuckSince >= kStuckAtLimitMs && LineCallLimitsReached())
            return;
        if (!SerialClearToSend() && !overdue) {
            if (stuckSince < 0) stuckSince = now;
            SerialWaitNews(50);
            continue;
        }
        long n = SerialWrite(text + done, length - done, 50);
        if (n < 0) return;  // the line is gone
        if (n > 0) {
            done += static_cast<size_t>(n);
            stuckSince = -1;
            continue;
        }
        if (stuckSince < 0) stuckSince = now;
        if (overdue) return;  // 300 seconds without progress: give the text up
    }
}
