// The 16 PC colours by number, as PutText and the local screen take them:
// 0 to 7, and 8 to 15 their bright forms (PutText's bold gives those).
#pragma once
#include <cstdint>

enum Colour : uint8_t {
    kBlack = 0,
    kBlue = 1,
    kGreen = 2,
    kCyan = 3,
    kRed = 4,
    kMagenta = 5,
    kBrown = 6,
    kLightGray = 7,
    kDarkGray = 8,
    kLightBlue = 9,
    kLightGreen = 10,
    kLightCyan = 11,
    kLightRed = 12,
    kLightMagenta = 13,
    kYellow = 14,
    kWhite = 15,
};
