// A damaged Gibb.USR (a zeroed header, a record cut short, a wrong offset):
// found, kept aside under a name that says so, and every whole record it
// holds recovered into a new file. Nothing is ever dropped.
#pragma once
#include <cstddef>
#include <cstdint>

#include "state/types.h"

// What a look at a player file's bytes found.
struct PlayerFileCheck {
    bool damaged;
    const char* fault;     // what is wrong, nullptr when sound
    bool headerKept;       // the header's month and last month's high are kept
    bool offsetKept;       // its records offset too: every whole record is kept
    int32_t recordsStart;  // where the recovered records begin
    long records;          // whole records recovered
    long holders;          // holder names recovered
    long lostBytes;        // bytes that are neither header, holder nor a whole record
    char tornName[27];     // the name of a record cut short, "" none
};

// Whether the header and the records of a player file fit together: a sound
// file needs no repair. `length` of at most 2 GB.
bool PlayerFileFits(const PlayerFileHeader& header, long length);
// Looks at a whole player file's bytes; changes nothing.
void CheckPlayerBytes(const char* bytes, long length, PlayerFileCheck* check);
// Under byte 0 of Gibb.LCK (the caller holds it): a damaged Gibb.USR is
// copied aside to Gibb.USR.damaged-<date>-<time>, and replaced by a file
// of every whole record it held, with the header rebuilt (this month
// `month` when the old one is lost). Logged. 1 repaired, 0 sound or
// missing, -1 not done (errno set; the file stands as it was). `keptAs`
// gets the copy's name.
int RepairPlayerFile(int month, PlayerFileCheck* check, char* keptAs, size_t size);
