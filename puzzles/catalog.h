// The catalog of the puzzle slots, read straight from the slot files.
#pragma once

#include "puzzles/slot_fields.h"

constexpr int kCatalogLines = kWordListLine;

// Lines 1 to 11 of a slot file as the catalog shows them (cut as a play
// reads them); lines missing from a damaged file are empty. The holder
// releases `text` with delete[].
struct CatalogSlot {
    char* text;
    const char* lines[kCatalogLines];
};
// Reads slot n's file, creating a missing or empty one (*saveError, when
// given: the errno when that failed, else 0); false when it cannot be read
// or no memory could be had for its text.
bool ReadCatalogSlot(int n, CatalogSlot* slot, int* saveError = nullptr);
