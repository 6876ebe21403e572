// Key codes of the local keyboard as ReadKeyCode gives them: the scan code
// in the high byte and the character in the low byte, a special key having
// no character (F1 is 0x3B00).
#pragma once
#include <cstdint>

constexpr uint16_t kKeyF1 = 0x3B00;  // F2 to F10 follow, one scan code apart
constexpr uint16_t kKeyF5 = 0x3F00;
constexpr uint16_t kKeyF8 = 0x4200;
constexpr uint16_t kKeyF10 = 0x4400;
constexpr uint16_t kKeyF11 = 0x8500;
constexpr uint16_t kKeyF12 = 0x8600;
constexpr uint16_t kKeyHome = 0x4700;
constexpr uint16_t kKeyUp = 0x4800;
constexpr uint16_t kKeyPageUp = 0x4900;
constexpr uint16_t kKeyLeft = 0x4B00;
constexpr uint16_t kKeyRight = 0x4D00;
constexpr uint16_t kKeyEnd = 0x4F00;
constexpr uint16_t kKeyDown = 0x5000;
constexpr uint16_t kKeyPageDown = 0x5100;
constexpr uint16_t kKeyInsert = 0x5200;
constexpr uint16_t kKeyDelete = 0x5300;
constexpr uint16_t kKeyCtrlLeft = 0x7300;
constexpr uint16_t kKeyCtrlRight = 0x7400;
constexpr uint16_t kKeyEsc = 0x011B;
constexpr uint16_t kKeyBackspace = 0x0E08;
constexpr uint16_t kKeyTab = 0x0F09;
constexpr uint16_t kKeyEnter = 0x1C0D;
