// The caller's line: the operations the rest of the door uses.
#pragma once
#include <cstdint>

void OpenPort();
void ClosePort();
// Collects `text` in the line's output buffer (see FlushOutput).
void SendString(const char* text);
// Sends what the buffer holds, in one write when the caller's XOFF allows.
// The door calls it before every wait (through the platform's wait hook), the
// buffer when full, and where the caller's skip key is looked at; anything
// that adds to what goes out on the line goes through here.
void FlushOutput();
// Where the caller's skip key is looked at: on a line that was slow to take
// the last flush everything waiting goes now, so that the door keeps pace
// with the line and the caller's skip key still cuts the rest short; on a
// line that keeps up, in pieces of about a kilobyte.
void FlushAtSkipCheck();
int ReceiveChar();
void PurgeInput();
void CarrierCheck();
// Start-up: the interrupt line of port index 0..3 (0 or above 9: the default).
void SetPortIrq(int index, uint8_t irq);
// Asked while the caller's XOFF holds our output: the minutes he has left,
// brought up to date where he sees them; 0 or less drops the held output.
// main/ gives the status line's UpdateTimeLeft (the line sits below the
// screen); without a hook held output waits for his next byte or the carrier.
void SetTimeLeftHook(float (*minutesLeft)());
