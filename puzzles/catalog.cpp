// The catalog's reading of the puzzle slots, straight from the slot files.
#include "puzzles/catalog.h"

#include "puzzles/puzzle_slot.h"
#include "puzzles/slot_fields.h"

bool ReadCatalogSlot(int n, CatalogSlot* slot, int* saveError) {
    // A slot file created here has the default lines but line 12, which
    // reading the slot for a play adds.
    int unused = 0;
    slot->text = ReadSlotAsItStands(n, kCatalogLines, slot->lines, kCatalogLines,
                                    saveError != nullptr ? saveError : &unused);
    return slot->text != nullptr;
}
