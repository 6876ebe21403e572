// The player file Gibb.USR: the caller's record and the champions' credits.
#pragma once
#include <cstdint>

#include "state/types.h"

int32_t PlayerScore(const PlayerRecord& record);
void OpenPlayerFile();
void WriteCallerRecord();
void SaveCallerRecord();
// 1 with the record and its offset when found, else 0.
int FindPlayerRecord(char* name, PlayerRecord* record, int32_t* offset);
void CreditChampion(PuzzleSlot* slot);
