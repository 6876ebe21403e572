// The player file Gibb.USR: its layout and readers, the caller's record and
// the champions' credits. The file is a 34-byte header, the 26-byte names of
// last month's high holders, then the records from `recordsOffset`.
#pragma once
#include <cstdint>

#include "state/save_loss.h"
#include "state/types.h"

constexpr char kPlayerFile[] = "Gibb.USR";
extern const char kPlayerSignature[25];  // this version's header
constexpr long kHolderNameSize = 26;

// The header from the start of an open player file; false when the file is
// too short for one.
bool ReadPlayerHeader(int handle, PlayerFileHeader* header);
// The record at `offset`, read under byte 0 so that no node's write of it is
// seen half done; false when it is not all there.
bool ReadPlayerRecordAt(int handle, int32_t offset, PlayerRecord* record);
// The holder names from the header's end to `end`, read under byte 0 into a
// new[]'d block of kHolderNameSize-byte fields, *count of them; nullptr
// when there are none (*count 0) or no memory (*count -1).
char* ReadHolderNames(int handle, long end, long* count);
// The same read without byte 0, for a reader that only looks (gb53setup):
// it takes no lock, so it creates no Gibb.LCK in a folder it may not write.
char* PeekHolderNames(int handle, long end, long* count);

// The header of this version or of 5.0 to 5.2.
bool KnownPlayerSignature(const PlayerFileHeader& header);
// The record's MonthScore with the configuration's points, as the file's
// signed 32-bit scores hold it: beyond their range, the nearest value.
int32_t PlayerScore(const PlayerRecord& record);
// Byte 0 of Gibb.LCK around work on the player file; the hold nests. Every
// read that must not see a record half written by another node takes it.
// False when byte 0 could not be taken (a lock error): nothing is written.
bool LockPlayerFile();
void UnlockPlayerFile();
// The player file's saves for the call: each gives back the first save it
// could not make (SaveLoss; nothing when all was saved) for its caller to
// tell. OpenPlayerFile finds or adds the caller (the monthly reset first
// when the month has turned); WriteCallerRecord writes his record back,
// SaveCallerRecord with the time of his last call.
SaveLoss OpenPlayerFile();
SaveLoss WriteCallerRecord();
SaveLoss SaveCallerRecord();
// 1 with the record and its offset when found, else 0.
int FindPlayerRecord(char* name, PlayerRecord* record, int32_t* offset);
// The slot's champion credited with one more failure of his puzzle.
SaveLoss CreditChampion(PuzzleSlot* slot);

// The records of an open player file, read in large blocks. A torn record at
// the end of the file is not given; offsets are file offsets.
struct PlayerRecordReader {
    int handle;
    int32_t next;  // offset of the next record
    int32_t end;   // end of the last whole record
    char* block;
    int32_t blockStart;
    int32_t blockLength;
};
// Reads from `start` (see RecordsStart); false when no buffer could be had.
bool StartRecordReader(PlayerRecordReader* reader, int handle, int32_t start, long fileLength);
bool NextPlayerRecord(PlayerRecordReader* reader, PlayerRecord* record, int32_t* offset);
// NextPlayerRecord without the copy: the record where it lies in the reader's
// block, good until the next call; nullptr at the end.
const PlayerRecord* NextRecordInPlace(PlayerRecordReader* reader, int32_t* offset);
void EndRecordReader(PlayerRecordReader* reader);
// Where the records begin, for reading: `recordsOffset` when it is
// 34 + 26 x holders within the file; an offset off those steps gives the step
// below it only when whole records run from there to the end of the file. -1
// when neither holds or the file is too large for 32-bit offsets. Writers also
// need whole records to the end (no record cut short), or leave the file as
// it stands.
int32_t RecordsStart(const PlayerFileHeader& header, long fileLength);
