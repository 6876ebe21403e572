// The ranking of the month's active players in Gibb.USR, shared by the
// score board, the statistics and the top-ten bulletins.
#include "players/ranking.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "platform/files.h"
#include "players/player_file.h"
#include "players/score.h"
#include "state/door_state.h"

namespace {

constexpr long kRecordSize = sizeof(PlayerRecord);

// Whether the records can start where the header says (another node may
// have rewritten the file, or it may be damaged).
bool RecordsOffsetFits(const PlayerFileHeader& header, long length) {
    return RecordsStart(header, length) == header.recordsOffset;
}

// Starts `reader` on the records of the file as it stands, keeping its
// header for the screens; false when the records cannot be read.
bool StartActiveRead(int handle, PlayerRecordReader* reader) {
    PlayerFileHeader header;
    if (!ReadPlayerHeader(handle, &header)) return false;
    door.playerHeader = header;
    long length = FileLength(handle);
    if (!RecordsOffsetFits(header, length)) return false;
    return StartRecordReader(reader, handle, header.recordsOffset, length);
}

// The scores of the active records, read under byte 0 so that no other node
// writes meanwhile, each handed to `take` until it returns false.
template <typename Take>
void ReadActiveScores(int handle, Take take) {
    LockPlayerFile();
    PlayerRecordReader reader;
    if (StartActiveRead(handle, &reader)) {
        // The points are read once; each record is looked at where it lies.
        const int64_t solve = door.config.solvePoints;
        const int64_t fail = door.config.failPoints;
        const int64_t champ = door.config.champPoints;
        int32_t offset;
        bool more = true;
        for (const PlayerRecord* record; more && (record = NextRecordInPlace(&reader, &offset));) {
            if (record->active == 0) continue;
            int32_t score = StoredMonthScore(record->solved, record->failed, record->champScores,
                                             solve, fail, champ);
            more = take(RankEntry{score, offset});
        }
        EndRecordReader(&reader);
    }
    UnlockPlayerFile();
}

// How many different values `scores` holds (it is reordered): by a bitmap
// over their range when that is small, as scores are, else by sorting.
size_t DistinctCount(std::vector<int32_t>* scores) {
    if (scores->empty()) return 0;
    auto [low, high] = std::minmax_element(scores->begin(), scores->end());
    int64_t span = static_cast<int64_t>(*high) - *low + 1;
    if (span <= 8 * static_cast<int64_t>(scores->size()) + 64) {
        std::vector<bool> seen(static_cast<size_t>(span));
        size_t distinct = 0;
        int32_t base = *low;
        for (int32_t s : *scores) {
            size_t at = static_cast<size_t>(static_cast<int64_t>(s) - base);
            if (!seen[at]) {
                seen[at] = true;
                ++distinct;
            }
        }
        return distinct;
    }
    std::sort(scores->begin(), scores->end());
    return static_cast<size_t>(std::unique(scores->begin(), scores->end()) - scores->begin());
}

// The ranking's order: best score first, equal scores in file order.
bool RanksBefore(const RankEntry& a, const RankEntry& b) {
    return a.score != b.score ? a.score > b.score : a.offset < b.offset;
}

}  // namespace

int OpenRankingFile() {
    return FileOpen(kPlayerFile, kFileRead);
}

int32_t RankingCapacity(int handle) {
    PlayerFileHeader header;
    LockPlayerFile();
    long length = FileLength(handle);
    int32_t capacity = 0;
    if (ReadPlayerHeader(handle, &header) && RecordsOffsetFits(header, length)) {
        capacity = static_cast<int32_t>((length - header.recordsOffset) / kRecordSize);
    }
    FileSeek(handle, 0);
    UnlockPlayerFile();
    return capacity;
}

int32_t LoadUnorderedRanking(int handle, RankEntry* ranking, int32_t capacity) {
    if (capacity <= 0) return 0;
    int32_t count = 0;
    ReadActiveScores(handle, [&](const RankEntry& entry) {
        ranking[count++] = entry;
        return count < capacity;
    });
    return count;
}

int32_t LoadRanking(int handle, RankEntry* ranking, int32_t capacity) {
    int32_t count = LoadUnorderedRanking(handle, ranking, capacity);
    std::sort(ranking, ranking + count, RanksBefore);
    return count;
}

int32_t OrderRankingPrefix(RankEntry* ranking, int32_t count, int32_t ordered, int32_t need) {
    if (need > count) need = count;
    if (need <= ordered) return ordered;
    // Everything before `need` ranks above everything after it, then in order.
    if (need < count)
        std::nth_element(ranking + ordered, ranking + need, ranking + count, RanksBefore);
    std::sort(ranking + ordered, ranking + need, RanksBefore);
    return need;
}

int32_t TopRanking(int handle, RankEntry* top, int32_t most) {
    if (most <= 0) return 0;
    int32_t count = 0;
    ReadActiveScores(handle, [&](const RankEntry& entry) {
        // Kept in order; a later record with an equal score goes after.
        int32_t at = count;
        if (at == most && !RanksBefore(entry, top[at - 1])) return true;
        if (at < most)
            count++;
        else
            at--;
        while (at > 0 && RanksBefore(entry, top[at - 1])) {
            top[at] = top[at - 1];
            at--;
        }
        top[at] = entry;
        return true;
    });
    return count;
}

unsigned DenseRankOf(int handle, int32_t score, bool* tied) {
    // One pass: the scores above the caller's marked in a bitmap by their
    // distance above it, grown as they come (those too far above for it
    // kept aside), and how many have his.
    constexpr int64_t kMostBits = int64_t{1} << 24;  // 2 MB
    std::vector<uint64_t> seen;
    std::vector<int32_t> far;
    int32_t equal = 0;
    ReadActiveScores(handle, [&](const RankEntry& entry) {
        if (entry.score > score) {
            int64_t above = static_cast<int64_t>(entry.score) - score - 1;
            if (above >= kMostBits) {
                far.push_back(entry.score);
            } else {
                size_t word = static_cast<size_t>(above >> 6);
                if (word >= seen.size()) seen.resize(std::max(word + 1, 2 * seen.size()));
                seen[word] |= uint64_t{1} << (above & 63);
            }
        } else if (entry.score == score) {
            equal++;
        }
        return true;
    });
    *tied = equal > 1;
    if (equal == 0) return 0;
    size_t distinct = DistinctCount(&far);
    for (uint64_t bits : seen) distinct += static_cast<size_t>(std::popcount(bits));
    return static_cast<unsigned>(distinct) + 1;
}

RankEntry* OpenRanking(int* handle, int32_t* count) {
    *count = 0;
    *handle = OpenRankingFile();
    if (*handle < 0) return nullptr;
    int32_t capacity = RankingCapacity(*handle);
    RankEntry* ranking = new (std::nothrow) RankEntry[capacity > 0 ? capacity : 1];
    if (ranking == nullptr) {
        FileClose(*handle);
        *handle = -1;
        return nullptr;
    }
    *count = LoadUnorderedRanking(*handle, ranking, capacity);
    return ranking;
}
