// The ranking of the month's active players, read from Gibb.USR.
#pragma once
#include <cstdint>

#include "state/types.h"

// Opens Gibb.USR for reading (it is only read) without creating it; -1 when missing.
int OpenRankingFile();
// Room a ranking needs for the open player file: (file length −
// recordsOffset) ÷ 114 entries, 0 for a header that does not fit the file.
// Leaves the file at its start.
int32_t RankingCapacity(int handle);
// Reads the header into door.playerHeader, then the records from
// recordsOffset until the end of the file or until `capacity` entries are
// filled; keeps the score and offset of each active record and sorts them
// highest first (equal scores in file order). Gives the count.
int32_t LoadRanking(int handle, RankEntry* ranking, int32_t capacity);
// LoadRanking without the sort: the entries in file order.
int32_t LoadUnorderedRanking(int handle, RankEntry* ranking, int32_t capacity);
// Puts the first `need` entries of a ranking in their final order (best
// first, equal scores in file order, as LoadRanking's sort leaves them),
// given that the first `ordered` already are; gives how many now are.
int32_t OrderRankingPrefix(RankEntry* ranking, int32_t count, int32_t ordered, int32_t need);
// OpenRankingFile, RankingCapacity, the room for it and LoadUnorderedRanking
// in one: the ranking (released with delete[]), its count and the open file
// in *handle; nullptr (and the file closed) when it is missing or memory short.
RankEntry* OpenRanking(int* handle, int32_t* count);
// One pass over the open file, no ranking kept: the first `most` entries of
// the ranking in order into `top` (the header into door.playerHeader); gives
// how many there are.
int32_t TopRanking(int handle, RankEntry* top, int32_t most);
// One pass over the open file: the dense rank of `score` among the active
// records and whether another has it too (0 when none has it).
unsigned DenseRankOf(int handle, int32_t score, bool* tied);
