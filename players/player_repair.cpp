// Finding what a damaged Gibb.USR still holds, keeping the damaged file
// aside and writing every whole record into a new one.
#include "players/player_repair.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "log/activity_log.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "players/player_file.h"

namespace {

constexpr long kHeaderSize = sizeof(PlayerFileHeader);
constexpr long kRecordSize = sizeof(PlayerRecord);

bool AllZero(const char* bytes, long length) {
    for (long i = 0; i < length; i++)
        if (bytes[i] != 0) return false;
    return true;
}

// A name field as the door writes one: printable, ended by a NUL inside it.
bool PlausibleName(const char* field, long width) {
    const unsigned char* c = reinterpret_cast<const unsigned char*>(field);
    if (c[0] <= ' ' || c[0] == 127) return false;
    for (long i = 0; i < width; i++) {
        if (c[i] == 0) return true;
        if (c[i] < ' ' || c[i] == 127) return false;
    }
    return false;
}

bool PlausibleRecord(const char* bytes) {
    PlayerRecord record;
    std::memcpy(&record, bytes, sizeof record);
    return PlausibleName(record.name, sizeof record.name) && record.active <= 1 &&
           std::memchr(record.bestPuzzle, 0, sizeof record.bestPuzzle) != nullptr;
}

// Every whole record from `start` looks like one (or is all zeros).
bool RecordsLookWhole(const char* bytes, long length, long start) {
    for (long at = start; at + kRecordSize <= length; at += kRecordSize)
        if (!AllZero(bytes + at, kRecordSize) && !PlausibleRecord(bytes + at)) return false;
    return true;
}

// With the header lost: the first layout (holder names from byte 34, then
// records) under which every holder chunk is a name and every whole record
// looks like one. All-zero chunks (a zeroed block) are passed over as lost.
void FindLayout(const char* bytes, long length, PlayerFileCheck* check) {
    // None found: no holders, and only what looks like a record from byte 34.
    check->recordsStart = static_cast<int32_t>(kHeaderSize);
    for (long start = kHeaderSize; start <= length; start += kHolderNameSize) {
        const char* last = bytes + start - kHolderNameSize;
        if (start > kHeaderSize && !AllZero(last, kHolderNameSize) &&
            !PlausibleName(last, kHolderNameSize))
            break;  // a holder chunk that is no name: later layouts hold it too
        if (!RecordsLookWhole(bytes, length, start)) continue;
        check->recordsStart = static_cast<int32_t>(start);
        return;
    }
}

// The kept record's bytes of the new file: all whole ones after a sound
// header and offset; where the layout had to be found, those that look like records.
bool KeepRecord(const PlayerFileCheck& check, const char* bytes) {
    return check.offsetKept || (!AllZero(bytes, kRecordSize) && PlausibleRecord(bytes));
}

// The holder names and records the new file takes.
void CountKept(const char* bytes, long length, PlayerFileCheck* check) {
    check->holders = 0;
    check->records = 0;
    for (long at = kHeaderSize; at + kHolderNameSize <= check->recordsStart; at += kHolderNameSize)
        if (!AllZero(bytes + at, kHolderNameSize)) check->holders++;
    for (long at = check->recordsStart; at + kRecordSize <= length; at += kRecordSize)
        if (KeepRecord(*check, bytes + at)) check->records++;
}

// The new file's bytes (new[]'d), *size long; nullptr when no memory.
char* RebuildBytes(const char* bytes, long length, const PlayerFileCheck& check, int month,
                   long* size) {
    long holders = check.holders > 0 ? check.holders : 1;
    *size = kHeaderSize + holders * kHolderNameSize + check.records * kRecordSize;
    char* out = new (std::nothrow) char[static_cast<size_t>(*size)]();
    if (out == nullptr) return nullptr;
    PlayerFileHeader header{};
    if (check.headerKept) {
        std::memcpy(&header, bytes, sizeof header);
    } else {
        header.statsMonth = static_cast<uint8_t>(month);
        header.lastMonthHigh = 0;
    }
    std::memcpy(header.signature, kPlayerSignature, sizeof header.signature);
    header.recordsOffset = static_cast<int32_t>(kHeaderSize + holders * kHolderNameSize);
    std::memcpy(out, &header, sizeof header);
    char* to = out + kHeaderSize;
    if (check.holders == 0) {
        std::strcpy(to, "No One!");
        to += kHolderNameSize;
    }
    for (long at = kHeaderSize; at + kHolderNameSize <= check.recordsStart; at += kHolderNameSize) {
        if (AllZero(bytes + at, kHolderNameSize)) continue;
        std::memcpy(to, bytes + at, kHolderNameSize);
        to[kHolderNameSize - 1] = '\0';
        to += kHolderNameSize;
    }
    for (long at = check.recordsStart; at + kRecordSize <= length; at += kRecordSize) {
        if (!KeepRecord(check, bytes + at)) continue;
        std::memcpy(to, bytes + at, kRecordSize);
        to += kRecordSize;
    }
    return out;
}

// A name for the damaged copy that no earlier copy has.
bool AsideName(char* name, size_t size) {
    char stamp[40];
    FormatLocalTime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", NowSeconds());
    for (int n = 1; n < 100; n++) {
        if (n == 1)
            std::snprintf(name, size, "%s.damaged-%s", kPlayerFile, stamp);
        else
            std::snprintf(name, size, "%s.damaged-%s-%d", kPlayerFile, stamp, n);
        if (!FileExists(name)) return true;
    }
    errno = EEXIST;
    return false;
}

}  // namespace

bool PlayerFileFits(const PlayerFileHeader& header, long length) {
    int32_t start = RecordsStart(header, length);
    return KnownPlayerSignature(header) && start >= 0 && (length - start) % kRecordSize == 0;
}

void CheckPlayerBytes(const char* bytes, long length, PlayerFileCheck* check) {
    *check = PlayerFileCheck{};
    PlayerFileHeader header{};
    bool whole = length >= kHeaderSize;
    if (whole) std::memcpy(&header, bytes, sizeof header);
    if (whole && PlayerFileFits(header, length)) {
        check->headerKept = true;
        check->offsetKept = true;
        check->recordsStart = RecordsStart(header, length);
        CountKept(bytes, length, check);
        return;
    }
    check->damaged = true;
    int32_t start = whole && KnownPlayerSignature(header) ? RecordsStart(header, length) : -1;
    if (start >= 0 && !RecordsLookWhole(bytes, length, start)) start = -1;  // a wrong offset
    if (start >= 0) {
        // A sound header and offset: only the last record is cut short.
        check->fault = "the last record is cut short";
        check->headerKept = true;
        check->offsetKept = true;
        check->recordsStart = start;
    } else {
        check->fault = !whole                         ? "it is too short for a header"
                       : KnownPlayerSignature(header) ? "its records offset does not fit"
                                                      : "its header is not a player file's";
        if (whole) FindLayout(bytes, length, check);
        // A sound signature keeps the month and last month's high.
        check->headerKept = whole && KnownPlayerSignature(header);
    }
    CountKept(bytes, length, check);
    long end = check->recordsStart + (length - check->recordsStart) / kRecordSize * kRecordSize;
    if (whole && end < length && length - end >= static_cast<long>(sizeof check->tornName) - 1 &&
        PlausibleName(bytes + end, sizeof check->tornName - 1))
        std::memcpy(check->tornName, bytes + end, sizeof check->tornName - 1);
    long kept = (check->headerKept ? kHeaderSize : 0) + check->holders * kHolderNameSize +
                check->records * kRecordSize;
    check->lostBytes = length - kept;
}

int RepairPlayerFile(int month, PlayerFileCheck* check, char* keptAs, size_t size) {
    *check = PlayerFileCheck{};
    keptAs[0] = '\0';
    int handle = FileOpen(kPlayerFile, kFileRead);
    if (handle < 0) return FileExists(kPlayerFile) ? -1 : 0;
    long length = FileLength(handle);
    FileClose(handle);
    // Too large for its offsets is no damage: the file is left to the sysop.
    if (length <= 0 || length > INT32_MAX - kRecordSize) return 0;
    char* bytes = FileReadAll(kPlayerFile, &length);
    if (bytes == nullptr) return -1;
    CheckPlayerBytes(bytes, length, check);
    int result = 0;
    if (check->damaged) {
        long newSize = 0;
        char* rebuilt = RebuildBytes(bytes, length, *check, month, &newSize);
        result = -1;
        if (rebuilt == nullptr)
            errno = ENOMEM;
        else if (AsideName(keptAs, size) && FileReplace(keptAs, bytes, length) &&
                 FileReplace(kPlayerFile, rebuilt, newSize))
            result = 1;
        int error = errno;
        delete[] rebuilt;
        char line[400];
        if (result == 1)
            std::snprintf(line, sizeof line,
                          "\t\t\tGibb.USR was damaged (%s): kept as %s; %ld players and %ld "
                          "holders recovered, %ld bytes lost%s%s%s.\n",
                          check->fault, keptAs, check->records, check->holders, check->lostBytes,
                          check->tornName[0] ? " (the record of '" : "", check->tornName,
                          check->tornName[0] ? "', cut short)" : "");
        else
            std::snprintf(line, sizeof line,
                          "\t\t\tGibb.USR is damaged (%s) and could not be repaired: %s.\n",
                          check->fault, std::strerror(error));
        LogWrite(line);
        errno = error;
    }
    delete[] bytes;
    return result;
}
