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
// Asked by a wait on the line that makes no headway (output the caller holds
// with XOFF, a device that takes nothing): true when his time is used up or
// he has been idle too long, and the wait gives up. main/ gives term/'s
// CallLimitsReached (the line sits below it); without a hook the line has
// no limits of its own.
void SetCallLimitsHook(bool (*reached)());
// The hook's answer, false without one.
bool LineCallLimitsReached();
