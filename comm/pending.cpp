// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "comm/serial_port.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void OpenPort() { }
void ClosePort() { }
void SendString(const char* text) { }
int ReceiveChar() { return 0; }
void PurgeInput() { }
void CarrierCheck() { }
void SetPortIrq(int index, uint8_t irq) { }
