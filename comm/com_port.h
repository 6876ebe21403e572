// The serial driver's inside: the ComPort table of COM1 to COM4, the door's
// own UART driver over it, and the in-process FOSSIL driver.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// One port's descriptor. The fields the reader thread shares with the main
// line are atomic. Nothing on Linux reads the register addresses (lcrPort to
// ierPort) or the interrupt vector and mask (set from the configured IRQ):
// the device behind COMn stands in for the UART.
struct ComPort {
    uint16_t divisor;
    uint16_t dataBits;  // line control code: 3 = 8 bits, 2 = 7 bits
    uint16_t parity;    // 0 none, 3 even
    uint16_t stopBits;  // 0 one
    uint16_t lcrPort;
    uint16_t lsrPort;
    uint16_t mcrPort;
    uint16_t msrPort;
    uint16_t dataPort;
    uint16_t iirPort;
    uint16_t ierPort;
    uint16_t vector;
    uint16_t picMask;
    uint16_t flowControl;
    std::atomic<uint16_t> xoffSent;      // we sent XOFF and owe an XON
    std::atomic<uint16_t> xoffReceived;  // the caller holds our output
    uint16_t highWater;
    uint16_t lowWater;
    std::atomic<uint16_t> head;  // written by the reader thread
    std::atomic<uint16_t> tail;  // written by the main line
    uint16_t bufferSize;
    uint8_t* buffer;
};

extern ComPort comPorts[4];

// The door's own driver, by port index 0..3.
void UartOpen(int index, uint16_t speed, int parity, int stop, int data, int flow);
void UartClose(int index);
int UartReadChar(int index);  // 0..255, or -1 when the ring is empty
void UartSendChar(int index, uint8_t c);
// The whole text, in as few writes as the caller's XOFF lets through.
void UartSendText(int index, const char* text, size_t length);
// The caller's XOFF holds our output.
bool UartOutputHeld(int index);
// The receive routine, run by the reader thread for every byte.
void UartReceive(uint8_t c);
// Fill level of the ring.
unsigned UartRingFill(const ComPort& port);

// The FOSSIL driver's functions (the AH of a call).
enum FossilFunction : uint8_t {
    kFossilSetLine = 0x00,  // line parameters: baud code in bits 5-7, the format
    kFossilTransmit = 0x01,
    kFossilReceive = 0x02,
    kFossilStatus = 0x03,
    kFossilInit = 0x04,
    kFossilDeinit = 0x05,
    kFossilPurgeOutput = 0x09,
    kFossilPurgeInput = 0x0A,
    kFossilPeek = 0x0C,
    kFossilFlowControl = 0x0F,
};
// kFossilInit's answer when a driver is there.
constexpr uint16_t kFossilSignature = 0x1954;

// The in-process FOSSIL driver: a function, its argument and the port index.
// Returns the function's status word; kFossilInit also gives *bx (revision
// high, highest function low).
uint16_t FossilCall(uint8_t function, uint16_t port, uint8_t argument, uint16_t* bx = nullptr);
// Hands output waiting in the driver's buffer on to the line.
void FossilTransmitPending();
