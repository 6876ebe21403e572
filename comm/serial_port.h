// The caller's line: the operations the rest of the door uses.
#pragma once
#include <cstdint>

void OpenPort();
void ClosePort();
void SendString(const char* text);
int ReceiveChar();
void PurgeInput();
void CarrierCheck();
// Start-up: the interrupt line of port index 0..3 (0 or above 9: the default).
void SetPortIrq(int index, uint8_t irq);
