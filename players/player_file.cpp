// The player file Gibb.USR: its check at start-up (create, relabel, monthly
// reset), finding or adding the caller, merged writes of his record, champions' credits.
#include "players/player_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "league/month_snapshot.h"
#include "log/activity_log.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "players/player_repair.h"
#include "players/score.h"
#include "puzzles/slot_fields.h"
#include "state/counters.h"
#include "state/door_state.h"
#include "state/save_loss.h"

// Format version 5.3, in the signature (doc/formats.md). A newer build reads
// 5.0 to 5.3 (the older signatures are rewritten as 5.3; the layout is the
// same). Every build keeps a file of another signature aside as a damaged one
// and recovers its whole records into a new file, so the signature and the
// 34-byte header and 114-byte record stay as they are in every later build: a
// later field needs a file of its own.
const char kPlayerSignature[25] = "Gibbetron v5.3! Users\r\n\x1a";

namespace {

constexpr char kResetFile[] = "Gibb usr.NEW";
constexpr size_t kComparedSignature = 21;
constexpr int32_t kHeaderSize = sizeof(PlayerFileHeader);
constexpr int32_t kRecordSize = sizeof(PlayerRecord);
constexpr int32_t kHolderSize = kHolderNameSize;
constexpr int32_t kBlockRecords = 8192;  // about 934 KB a read
// Every offset, and the next record's end, must fit in 32 bits.
constexpr long kLargestFile = INT32_MAX - kRecordSize;

void UpperCaseName(char* name) {
    for (char* c = name; *c; c++)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
}

bool SameName(const char* name, const PlayerRecord& record) {
    size_t length = std::strlen(name);
    return length < sizeof record.name && std::memcmp(name, record.name, length + 1) == 0;
}

bool ValidSignature(const PlayerFileHeader& header) {
    return std::memcmp(header.signature, kPlayerSignature, kComparedSignature) == 0;
}

int CurrentMonth() {
    struct tm now {};
    LocalTime(NowSeconds(), &now);
    return now.tm_mon + 1;
}

void SetText(char* field, size_t width, const char* text) {
    std::memset(field, 0, width);
    std::memcpy(field, text, strnlen(text, width - 1));
}

// Reads the header; false when the file is too short for one.
bool ReadHeader(int handle, PlayerFileHeader* header) {
    *header = PlayerFileHeader{};
    FileSeek(handle, 0);
    return FileRead(handle, header, sizeof *header) == kHeaderSize;
}

// A record written in place is on the disk before byte 0 is given back.
bool WriteRecordAt(int handle, int32_t offset, const PlayerRecord& record) {
    return FileWriteAt(handle, &record, sizeof record, offset) == kRecordSize && FileSync(handle);
}

// The first save the public call in progress could not make: it gives it
// back to its caller, who tells it.
SaveLoss callLoss;

void Lost(const char* what, int error) {
    if (callLoss.what == nullptr) callLoss = SaveLoss{what, kPlayerFile, error};
}

// A write of the caller's record that failed.
void RecordNotSaved(int error) {
    Lost("Your record", error);
}

// The first record named `name` (already upper case) in the open file: 1
// found, 0 not there, -1 no buffer to look (so no one is added twice).
int FindRecordIn(int handle, const PlayerFileHeader& header, const char* name, PlayerRecord* record,
                 int32_t* offset) {
    long length = FileLength(handle);
    int32_t start = RecordsStart(header, length);
    PlayerRecordReader reader;
    if (start < 0 || !StartRecordReader(&reader, handle, start, length)) return -1;
    int found = 0;
    PlayerRecord candidate;
    int32_t at;
    while (NextPlayerRecord(&reader, &candidate, &at)) {
        if (SameName(name, candidate)) {
            *record = candidate;
            *offset = at;
            found = 1;
            break;
        }
    }
    EndRecordReader(&reader);
    return found;
}

// Appends `record` to a file whose header TrustFile has passed.
int32_t AppendRecord(int handle, const PlayerFileHeader& header, const PlayerRecord& record) {
    long length = FileLength(handle);
    // Whole records run to the end of such a file: the new one goes there.
    if (RecordsStart(header, length) != header.recordsOffset) return 0;
    int32_t offset = static_cast<int32_t>(length);
    if (WriteRecordAt(handle, offset, record)) return offset;
    // A record cut short by a full disk would leave the file off its steps.
    int error = errno;
    FileTruncate(handle, length);
    RecordNotSaved(error);
    return 0;
}

// Whether this call may write into the open file: not when it is too large
// for 32-bit offsets or its records do not run whole to its end (both
// logged). A recordsOffset off the holders' 26-byte steps, which
// RecordsStart could still place, is written back corrected; no record moves.
bool TrustFile(int handle, PlayerFileHeader* header) {
    long length = FileLength(handle);
    char line[kLogLineSize];
    if (length > kLargestFile) {
        std::snprintf(line, sizeof line,
                      "\t\t\tGibb.USR is too large (%ld bytes): left as it stands.\n", length);
        LogWrite(line);
        return false;
    }
    // A file that does not end on a whole record after the holders (a
    // wrong offset, or a record cut short) would take a new record, or the
    // monthly reset, into the middle of an old one.
    int32_t start = RecordsStart(*header, length);
    if (start < 0 || (length - start) % kRecordSize != 0) {
        std::snprintf(line, sizeof line,
                      "\t\t\tGibb.USR records offset %ld does not fit: left as it stands.\n",
                      static_cast<long>(header->recordsOffset));
        LogWrite(line);
        return false;
    }
    if (start != header->recordsOffset) {
        header->recordsOffset = start;
        if (FileWriteAt(handle, header, sizeof *header, 0) != kHeaderSize || !FileSync(handle)) {
            RecordNotSaved(errno);
            return false;
        }
    }
    return true;
}

void ActivateRecord(PlayerRecord* record) {
    record->active = 1;
    record->solved = 0;
    record->failed = 0;
    record->champScores = 0;
}

// A new file: the header and the holder "No One!", 60 bytes. False (and
// told) when it could not be written: no file is left half made.
bool CreatePlayerFile(int month) {
    LogWrite("\t\t\tCreating GIBB.USR file.\n");
    char bytes[kHeaderSize + kHolderSize] = {};
    PlayerFileHeader header{};
    std::memcpy(header.signature, kPlayerSignature, sizeof header.signature);
    header.statsMonth = static_cast<uint8_t>(month);
    header.lastMonthHigh = 0;
    header.recordsOffset = kHeaderSize + kHolderSize;
    std::memcpy(bytes, &header, sizeof header);
    std::strcpy(bytes + kHeaderSize, "No One!");
    if (FileReplace(kPlayerFile, bytes, sizeof bytes)) return true;
    RecordNotSaved(errno);
    return false;
}

// One region of the reset's new file, written from `at` in large writes.
struct BlockWriter {
    int handle;
    long at;
    char* buffer;
    size_t size;
    size_t used;
    int error;  // errno of the first failed write, 0 none
};

void FlushBlocks(BlockWriter* out) {
    if (out->used > 0 && out->error == 0) {
        if (FileWriteAt(out->handle, out->buffer, out->used, out->at) !=
            static_cast<long>(out->used))
            out->error = errno != 0 ? errno : EIO;
        out->at += static_cast<long>(out->used);
    }
    out->used = 0;
}

void WriteBlock(BlockWriter* out, const void* data, size_t length) {
    if (out->used + length > out->size) FlushBlocks(out);
    std::memcpy(out->buffer + out->used, data, length);
    out->used += length;
}

// The caller as the reset found him: his record as reset, and its new offset.
struct ResetCaller {
    const char* name;  // upper case
    bool found;
    PlayerRecord record;
    int32_t offset;
};

// Whether this machine's month comes after the file's: within half a year
// after it, and with a clock not behind the file's last write (nodes on
// several machines: one whose clock is behind must not start the month
// again). A file untouched for more than half a year is always behind.
bool MonthIsLater(int handle, const PlayerFileHeader& header, int month) {
    constexpr int64_t kSlackSeconds = 600;
    constexpr int64_t kHalfYearSeconds = 183LL * 24 * 3600;
    FileVersion version{};
    int64_t written = FileVersionOf(handle, &version) ? version.modifiedNs / 1000000000 : 0;
    int64_t now = NowSeconds();
    int ahead = (month - header.statsMonth + 12) % 12;
    bool later = now + kSlackSeconds >= written && (ahead <= 6 || now - written > kHalfYearSeconds);
    if (!later) LogWrite("\t\t\tThe clock is behind the player file's month: no new month.\n");
    return later;
}

// The month's best among the active records and how many have it (their
// names are the new file's holders).
bool FindMonthsBest(int handle, int32_t start, long length, bool* anyActive, int32_t* best,
                    int32_t* holders) {
    PlayerRecordReader reader;
    if (!StartRecordReader(&reader, handle, start, length)) return false;
    PlayerRecord record;
    int32_t at;
    *anyActive = false;
    *best = 0;
    *holders = 0;
    while (NextPlayerRecord(&reader, &record, &at)) {
        if (record.active == 0) continue;
        int32_t score = PlayerScore(record);
        if (!*anyActive || score > *best) {
            *best = score;
            *holders = 0;
        }
        if (score == *best) ++*holders;
        *anyActive = true;
    }
    EndRecordReader(&reader);
    return true;
}

// Writes the new month's file into `out` in one more pass: the holders'
// names after a gap for the header, every record with its month's figures
// set back after them, then the header. 0 when done, else the errno.
int WriteResetFile(int handle, int32_t start, long length, int out, int month,
                   ResetCaller* caller) {
    bool anyActive;
    int32_t best;
    int32_t holders;
    if (!FindMonthsBest(handle, start, length, &anyActive, &best, &holders)) return ENOMEM;
    const int32_t recordsOffset = kHeaderSize + kHolderSize * holders;
    constexpr size_t kNamesBuffer = 64 * kHolderSize * 16;
    constexpr size_t kRecordsBuffer = static_cast<size_t>(kBlockRecords) * kRecordSize;
    BlockWriter names{out, kHeaderSize, new (std::nothrow) char[kNamesBuffer], kNamesBuffer, 0, 0};
    BlockWriter records{
        out, recordsOffset, new (std::nothrow) char[kRecordsBuffer], kRecordsBuffer, 0, 0};
    PlayerRecordReader reader;
    bool ok = names.buffer != nullptr && records.buffer != nullptr &&
              StartRecordReader(&reader, handle, start, length);
    int32_t named = 0;
    int32_t offset = recordsOffset;
    PlayerRecord record;
    int32_t at;
    while (ok && NextPlayerRecord(&reader, &record, &at)) {
        int32_t score = PlayerScore(record);
        if (anyActive && record.active != 0 && score == best) {
            WriteBlock(&names, record.name, kHolderSize);
            named++;
        }
        if (score > record.highScore) record.highScore = score;
        record.active = 0;
        record.solved = 0;
        record.failed = 0;
        record.champScores = 0;
        // The caller plays this month: activated in the new file itself, so
        // that the reset and his activation last or are lost together.
        if (!caller->found && SameName(caller->name, record)) {
            record.active = 1;
            caller->found = true;
            caller->record = record;
            caller->offset = offset;
        }
        WriteBlock(&records, &record, sizeof record);
        offset += kRecordSize;
    }
    bool read = ok && reader.next == reader.end;  // every record, none lost to a failed read
    if (ok) EndRecordReader(&reader);
    FlushBlocks(&names);
    FlushBlocks(&records);
    delete[] names.buffer;
    delete[] records.buffer;
    if (!ok) return ENOMEM;
    if (!read || named != holders) return EIO;
    if (names.error != 0) return names.error;
    if (records.error != 0) return records.error;
    PlayerFileHeader fresh{};
    std::memcpy(fresh.signature, kPlayerSignature, sizeof fresh.signature);
    fresh.statsMonth = static_cast<uint8_t>(month);
    fresh.lastMonthHigh = anyActive ? best : 0;
    fresh.recordsOffset = recordsOffset;
    if (FileWriteAt(out, &fresh, sizeof fresh, 0) != kHeaderSize) return errno != 0 ? errno : EIO;
    return FileSync(out) ? 0 : errno;
}

// The monthly reset of the open file `*handle`: the new month's file is
// written to Gibb usr.NEW, synced, and renamed over Gibb.USR (which never
// goes missing), the folder synced. Gibb.USR's own handle is closed first
// (*handle becomes -1): some network file systems refuse a rename onto an
// open file. False when it could not be done: the old file then stands
// unchanged, and the failure is told and logged.
bool MonthlyReset(int* handle, const PlayerFileHeader& header, int month, ResetCaller* caller) {
    LogWrite("\t\t\tReinitializing for new month.\n");
    // The league's copy of the month that ended: its loss is the league's
    // month, so it is logged; the reset goes on.
    std::string kept;
    if (!KeepEndedMonth(*handle, header, &kept)) {
        char line[400];
        std::snprintf(line, sizeof line,
                      "\t\t\tThe month could not be kept for the league as %.200s: %.120s\n",
                      kept.c_str(), std::strerror(errno));
        LogWrite(line);
    }
    long length = FileLength(*handle);
    int32_t start = RecordsStart(header, length);
    if (start < 0) return false;
    FileReadAhead(*handle);
    int out = FileOpen(kResetFile, kFileWriteTruncCreate);
    int error = out < 0 ? errno : 0;
    if (out >= 0) {
        FileTakeMode(out, *handle);  // nodes of other users keep their access
        error = WriteResetFile(*handle, start, length, out, month, caller);
        FileClose(out);
    }
    if (error == 0) {
        FileClose(*handle);
        *handle = -1;
        if (!FileRename(kResetFile, kPlayerFile)) error = errno;
    }
    if (error != 0) {
        if (out >= 0) FileDelete(kResetFile);
        caller->found = false;
        Lost("The new month", error);
        return false;
    }
    return true;
}

// Opens Gibb.USR (byte 0 held) and reads its header; -1 when it cannot be
// opened or holds no valid header.
int OpenCheckedFile(PlayerFileHeader* header) {
    int handle = FileOpen(kPlayerFile, kFileReadWrite);
    if (handle < 0) return -1;
    if (!ReadHeader(handle, header) || !ValidSignature(*header) || !TrustFile(handle, header)) {
        FileClose(handle);
        return -1;
    }
    door.playerHeader = *header;
    return handle;
}

// The caller's record now in the file: at the offset this node knows when
// it still holds his name, else found again by name (after another node's
// monthly reset).
int FindCallerRecord(int handle, const PlayerFileHeader& header, PlayerRecord* record,
                     int32_t* offset) {
    long length = FileLength(handle);
    int32_t start = RecordsStart(header, length);
    int32_t known = door.callerRecordPos;
    if (start >= 0 && known >= start && (known - start) % kRecordSize == 0 &&
        known + kRecordSize <= length && FileSeek(handle, known) == known &&
        FileRead(handle, record, sizeof *record) == kRecordSize &&
        SameName(door.callerRecord.name, *record)) {
        *offset = known;
        return 1;
    }
    char name[sizeof door.callerRecord.name];
    SetText(name, sizeof name, door.callerRecord.name);
    return FindRecordIn(handle, header, name, record, offset);
}

// The merge: counters take what this node added since it last read the
// record; other fields this node changed come from memory, the rest from the
// file (a champion's credit given elsewhere, a reset's highScore).
PlayerRecord MergeCallerRecord(const PlayerRecord& file) {
    const PlayerRecord& mine = door.callerRecord;
    const PlayerRecord& base = door.callerRecordBase;
    PlayerRecord merged = file;
    // The caller plays this month: a reset by another node since he started
    // finds him inactive, and he is activated as a call would activate him.
    // Any other non-zero byte is active, and is stored as 1.
    if (merged.active == 0) ActivateRecord(&merged);
    merged.active = 1;
    auto added = [](auto now, auto then) {
        return static_cast<long long>(now) - static_cast<long long>(then);
    };
    merged.solved = SaturatedAdd(merged.solved, added(mine.solved, base.solved));
    merged.failed = SaturatedAdd(merged.failed, added(mine.failed, base.failed));
    merged.champScores =
        SaturatedAdd(merged.champScores, added(mine.champScores, base.champScores));
    merged.lettersRight =
        SaturatedAdd(merged.lettersRight, added(mine.lettersRight, base.lettersRight));
    merged.lettersWrong =
        SaturatedAdd(merged.lettersWrong, added(mine.lettersWrong, base.lettersWrong));
    if (std::memcmp(mine.bestPuzzle, base.bestPuzzle, sizeof mine.bestPuzzle) != 0 ||
        mine.bestPuzzleFails != base.bestPuzzleFails) {
        std::memcpy(merged.bestPuzzle, mine.bestPuzzle, sizeof merged.bestPuzzle);
        merged.bestPuzzleFails = mine.bestPuzzleFails;
    }
    if (std::memcmp(mine.lastOn, base.lastOn, sizeof mine.lastOn) != 0)
        std::memcpy(merged.lastOn, mine.lastOn, sizeof merged.lastOn);
    if (mine.mostInARow != base.mostInARow) merged.mostInARow = mine.mostInARow;
    if (mine.currentRun != base.currentRun) merged.currentRun = mine.currentRun;
    if (mine.highScore != base.highScore) merged.highScore = mine.highScore;
    return merged;
}

}  // namespace

bool KnownPlayerSignature(const PlayerFileHeader& header) {
    static const char* const kOlder[] = {"Gibbetron v5.0! Users", "Gibbetron v5.1! Users",
                                         "Gibbetron v5.2! Users"};
    for (const char* name : kOlder)
        if (std::memcmp(header.signature, name, kComparedSignature) == 0) return true;
    return ValidSignature(header);
}

bool LockPlayerFile() {
    return LockFileByte(kLockPlayerFile);
}

void UnlockPlayerFile() {
    UnlockFileByte(kLockPlayerFile);
}

int32_t RecordsStart(const PlayerFileHeader& header, long fileLength) {
    int32_t offset = header.recordsOffset;
    if (fileLength > kLargestFile || offset < kHeaderSize || offset > fileLength) return -1;
    int32_t holders = (offset - kHeaderSize) / kHolderSize;
    int32_t start = kHeaderSize + kHolderSize * holders;
    if (start == offset) return start;
    // Off the holders' steps: the step below only when whole records run from
    // there to the end, else a record's bytes would be read as names.
    return (fileLength - start) % kRecordSize == 0 ? start : -1;
}

bool ReadPlayerHeader(int handle, PlayerFileHeader* header) {
    return ReadHeader(handle, header);
}

bool ReadPlayerRecordAt(int handle, int32_t offset, PlayerRecord* record) {
    LockPlayerFile();
    bool whole =
        FileSeek(handle, offset) == offset && FileRead(handle, record, kRecordSize) == kRecordSize;
    UnlockPlayerFile();
    return whole;
}

namespace {

// The holder names' block; with `underLock`, read while byte 0 is held.
char* HolderNames(int handle, long end, long* count, bool underLock) {
    *count = 0;
    long names = end > kHeaderSize ? (end - kHeaderSize) / kHolderNameSize : 0;
    if (names <= 0) return nullptr;
    char* block = new (std::nothrow) char[static_cast<size_t>(names * kHolderNameSize)];
    if (block == nullptr) {
        *count = -1;
        return nullptr;
    }
    if (underLock) LockPlayerFile();
    long got = FileSeek(handle, kHeaderSize) == kHeaderSize
                   ? FileRead(handle, block, static_cast<size_t>(names * kHolderNameSize))
                   : 0;
    if (underLock) UnlockPlayerFile();
    *count = got > 0 ? got / kHolderNameSize : 0;
    return block;
}

}  // namespace

char* ReadHolderNames(int handle, long end, long* count) {
    return HolderNames(handle, end, count, true);
}

char* PeekHolderNames(int handle, long end, long* count) {
    return HolderNames(handle, end, count, false);
}

bool StartRecordReader(PlayerRecordReader* reader, int handle, int32_t start, long fileLength) {
    *reader = PlayerRecordReader{};
    reader->handle = handle;
    reader->next = start;
    long whole = fileLength > start ? (fileLength - start) / kRecordSize : 0;
    reader->end = start + static_cast<int32_t>(whole) * kRecordSize;
    reader->blockStart = start;
    reader->block = new (std::nothrow) char[kBlockRecords * kRecordSize];
    return reader->block != nullptr;
}

const PlayerRecord* NextRecordInPlace(PlayerRecordReader* reader, int32_t* offset) {
    if (reader->block == nullptr || reader->next + kRecordSize > reader->end) return nullptr;
    if (reader->next + kRecordSize > reader->blockStart + reader->blockLength) {
        int32_t want = reader->end - reader->next;
        if (want > kBlockRecords * kRecordSize) want = kBlockRecords * kRecordSize;
        long got =
            FileReadAt(reader->handle, reader->block, static_cast<size_t>(want), reader->next);
        if (got < kRecordSize) return nullptr;  // the file shrank under us
        reader->blockStart = reader->next;
        reader->blockLength = static_cast<int32_t>(got);
    }
    // The record type is packed: any byte of the block may start one.
    const auto* record =
        reinterpret_cast<const PlayerRecord*>(reader->block + (reader->next - reader->blockStart));
    *offset = reader->next;
    reader->next += kRecordSize;
    return record;
}

bool NextPlayerRecord(PlayerRecordReader* reader, PlayerRecord* record, int32_t* offset) {
    const PlayerRecord* found = NextRecordInPlace(reader, offset);
    if (found == nullptr) return false;
    std::memcpy(record, found, sizeof *record);
    return true;
}

void EndRecordReader(PlayerRecordReader* reader) {
    delete[] reader->block;
    reader->block = nullptr;
}

int32_t PlayerScore(const PlayerRecord& record) {
    const DoorConfig& points = door.config;
    return StoredMonthScore(record.solved, record.failed, record.champScores, points.solvePoints,
                            points.failPoints, points.champPoints);
}

static void OpenPlayerFileBody() {
    UpperCaseName(door.callerName);
    PlayerRecord record{};
    SetText(record.name, sizeof record.name, door.callerName);
    door.callerRecord = record;
    door.callerRecordBase = record;
    door.callerRecordPos = 0;
    // Without byte 0 nothing is written: the call goes on without a record.
    if (!LockPlayerFile()) return;
    int month = CurrentMonth();
    PlayerFileHeader header{};
    // Opened, never created here: a file made empty by an open on a full
    // disk would be left as a 0-byte Gibb.USR.
    int handle = FileOpen(kPlayerFile, kFileReadWrite);
    if (handle < 0 && FileExists(kPlayerFile)) RecordNotSaved(errno);
    bool whole = handle >= 0 && ReadHeader(handle, &header);
    // A damaged file (not an empty one) is kept aside and its records
    // recovered into a new one; the call goes on with that.
    long length = handle >= 0 ? FileLength(handle) : 0;
    if (length > 0 && length <= kLargestFile && (!whole || !PlayerFileFits(header, length))) {
        FileClose(handle);
        PlayerFileCheck check;
        char keptAs[64];
        if (RepairPlayerFile(month, &check, keptAs, sizeof keptAs) < 0) RecordNotSaved(errno);
        handle = FileOpen(kPlayerFile, kFileReadWrite);
        whole = handle >= 0 && ReadHeader(handle, &header);
        if (!whole || !PlayerFileFits(header, FileLength(handle))) {
            FileClose(handle);  // left as it stands: the call goes on without a record
            handle = -1;
        }
    }
    static const char* const kOlder[] = {"Gibbetron v5.0! Users", "Gibbetron v5.1! Users",
                                         "Gibbetron v5.2! Users"};
    bool older = false;
    for (const char* name : kOlder)
        if (whole && std::memcmp(header.signature, name, kComparedSignature) == 0) older = true;
    // A player file this call may not write into stands as it is; the call
    // goes on without a record.
    if (whole && (older || ValidSignature(header)) && !TrustFile(handle, &header)) {
        RecordNotSaved(FileLength(handle) > kLargestFile ? EFBIG : errno);
        FileClose(handle);
        handle = -1;
    }
    if (handle >= 0 && older) {
        header.signature[13] = '3';
        if (FileWriteAt(handle, &header, sizeof header, 0) != kHeaderSize || !FileSync(handle)) {
            RecordNotSaved(errno);
            FileClose(handle);
            handle = -1;
        }
    }
    // A missing, short or foreign file is started afresh; one that cannot be
    // opened for writing (another user's, say) is left as it stands.
    bool fresh = (handle < 0 && !FileExists(kPlayerFile)) ||
                 (handle >= 0 && (!whole || !ValidSignature(header)));
    if (fresh) {
        FileClose(handle);
        handle = CreatePlayerFile(month) ? FileOpen(kPlayerFile, kFileReadWrite) : -1;
        if (handle >= 0) ReadHeader(handle, &header);
    }
    ResetCaller caller{door.callerName, false, {}, 0};
    bool reset = false;
    if (handle >= 0 && header.statsMonth != month && MonthIsLater(handle, header, month)) {
        reset = MonthlyReset(&handle, header, month, &caller);
        if (handle < 0) {
            handle = FileOpen(kPlayerFile, kFileReadWrite);
            if (!ReadHeader(handle, &header)) {
                FileClose(handle);
                handle = -1;
            }
        }
    }
    door.playerHeader = header;

    int32_t offset = 0;
    int found;
    if (reset) {
        // The reset passed every record: the caller is where it found him, or nowhere.
        found = caller.found ? 1 : 0;
        record = caller.record;
        offset = caller.offset;
    } else {
        found = handle >= 0 ? FindRecordIn(handle, header, door.callerName, &record, &offset) : -1;
    }
    if (found < 0) {
        // No file or no memory to look the caller up: the call goes on without a record.
        record = PlayerRecord{};
        SetText(record.name, sizeof record.name, door.callerName);
        offset = 0;
    } else if (found == 1) {
        if (reset) LogWrite("\t\t\tActivating User's Account.\n");
        if (record.active == 0) {
            LogWrite("\t\t\tActivating User's Account.\n");
            ActivateRecord(&record);
            if (!WriteRecordAt(handle, offset, record)) {
                RecordNotSaved(errno);
                offset = 0;
            }
        }
        record.active = 1;  // any non-zero byte is active
    } else {
        char line[kLogLineSize];
        std::snprintf(line, sizeof line, "\t\t\tAdding New Player: '%s'\n", door.callerName);
        LogWrite(line);
        record = PlayerRecord{};
        SetText(record.name, sizeof record.name, door.callerName);
        record.active = 1;
        SetText(record.bestPuzzle, sizeof record.bestPuzzle, "None");
        offset = handle >= 0 ? AppendRecord(handle, header, record) : 0;
        door.playerHeader = header;
    }
    FileClose(handle);
    UnlockPlayerFile();
    door.callerRecord = record;
    door.callerRecordBase = record;
    door.callerRecordPos = offset;
}

static void WriteCallerRecordBody() {
    if (door.callerRecordPos == 0) return;
    if (!LockPlayerFile()) return;
    PlayerFileHeader header;
    int handle = OpenCheckedFile(&header);
    if (handle < 0 && FileExists(kPlayerFile)) RecordNotSaved(errno);
    if (handle >= 0) {
        PlayerRecord file;
        int32_t offset;
        PlayerRecord merged;
        int found = FindCallerRecord(handle, header, &file, &offset);
        if (found < 0) {
            offset = 0;  // no memory to look: written at the next chance
        } else if (found == 1) {
            merged = MergeCallerRecord(file);
            if (!WriteRecordAt(handle, offset, merged)) {
                RecordNotSaved(errno);
                offset = 0;
            }
        } else {
            // The file was started afresh by another node: the caller is added again.
            merged = door.callerRecord;
            offset = AppendRecord(handle, header, merged);
            door.playerHeader = header;
        }
        if (offset != 0) {
            door.callerRecord = merged;
            door.callerRecordBase = merged;
            door.callerRecordPos = offset;
        }
        FileClose(handle);
    }
    UnlockPlayerFile();
}

static void SaveCallerRecordBody() {
    if (door.callerRecordPos == 0) return;
    struct tm now {};
    LocalTime(NowSeconds(), &now);
    int16_t* lastOn = door.callerRecord.lastOn;
    const int parts[9] = {now.tm_sec,  now.tm_min,  now.tm_hour, now.tm_mday, now.tm_mon,
                          now.tm_year, now.tm_wday, now.tm_yday, now.tm_isdst};
    for (int i = 0; i < 9; i++) lastOn[i] = static_cast<int16_t>(parts[i]);
    WriteCallerRecordBody();
}

int FindPlayerRecord(char* name, PlayerRecord* record, int32_t* offset) {
    UpperCaseName(name);
    LockPlayerFile();
    PlayerFileHeader header;
    int handle = OpenCheckedFile(&header);
    bool found = handle >= 0 && FindRecordIn(handle, header, name, record, offset) == 1;
    FileClose(handle);
    UnlockPlayerFile();
    return found ? 1 : 0;
}

static void CreditChampionBody(PuzzleSlot* slot) {
    if (slot == nullptr || !slot->read) return;
    UpperCaseName(slot->champion);
    if (!LockPlayerFile()) return;
    PlayerFileHeader header;
    int handle = OpenCheckedFile(&header);
    PlayerRecord record;
    int32_t offset;
    if (handle >= 0 && FindRecordIn(handle, header, slot->champion, &record, &offset) == 1) {
        if (record.active == 0) {
            char line[kLogLineSize];
            // The name comes from the shared file, whoever wrote it.
            std::string name = EscapedControls({record.name, strnlen(record.name, 25)});
            std::snprintf(line, sizeof line, "\t\t\tActivated User For Champ Points: %.60s.\n",
                          name.c_str());
            LogWrite(line);
            ActivateRecord(&record);
        }
        record.active = 1;  // any non-zero byte is active
        record.champScores = SaturatedAdd(record.champScores, 1);
        // The failures with this one, as far as the 16-bit field can hold them.
        uint16_t fails = SaturatedAdd<uint16_t>(0, CountPlusOne(slot->timesFailed));
        if (fails > record.bestPuzzleFails) {
            record.bestPuzzleFails = fails;
            SetText(record.bestPuzzle, sizeof record.bestPuzzle, slot->puzzle);
        }
        if (!WriteRecordAt(handle, offset, record)) Lost("The champion's points", errno);
    }
    FileClose(handle);
    UnlockPlayerFile();
}

SaveLoss OpenPlayerFile() {
    callLoss = SaveLoss{};
    OpenPlayerFileBody();
    return callLoss;
}

SaveLoss WriteCallerRecord() {
    callLoss = SaveLoss{};
    WriteCallerRecordBody();
    return callLoss;
}

SaveLoss SaveCallerRecord() {
    callLoss = SaveLoss{};
    SaveCallerRecordBody();
    return callLoss;
}

SaveLoss CreditChampion(PuzzleSlot* slot) {
    callLoss = SaveLoss{};
    CreditChampionBody(slot);
    return callLoss;
}
