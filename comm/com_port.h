// The serial driver's inside: the ComPort table of COM1 to COM4, the door's
// own UART driver over it, and the in-process FOSSIL driver.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// One port's descriptor. The register addresses and the interrupt line stay
// as the PC knows them (the sysop's configuration names them); on Linux the
// device behind COMn takes their place. The fields the reader thread shares
// with the main line are atomic.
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

// The FOSSIL driver: INT 14h, AH = function, AL = argument, DX = port.
// Returns AX; 04h also gives BX (revision high, highest function low).
uint16_t FossilCall(uint8_t function, uint16_t port, uint8_t argument, uint16_t* bx = nullptr);
// What the driver's transmit interrupt would do: hand waiting output on.
void FossilTransmitPending();
