// Placeholders for what this folder has not built yet; each goes when its
// real definition lands.
#include <cstdlib>
#include <ctime>

#include "players/bulletins.h"
#include "players/player_file.h"
#include "players/score_board.h"
#include "players/statistics.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void WriteBulletins() { }
void ClosingScreen() { }
int32_t PlayerScore(const PlayerRecord& record) { return 0; }
void OpenPlayerFile() { }
void WriteCallerRecord() { }
void SaveCallerRecord() { }
int FindPlayerRecord(char* name, PlayerRecord* record, int32_t* offset) { return 0; }
void CreditChampion(PuzzleSlot* slot) { }
