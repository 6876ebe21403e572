// A month's score, from its counters and the three point values: solved
// puzzles gain, failed ones cost, a champion's puzzles failed by others gain.
// Exact over any counters and points (the league's are 32-bit); the player
// file's 32-bit scores hold it through PlayerScore.
#pragma once
#include <algorithm>
#include <cstdint>

inline int64_t MonthScore(int64_t solved, int64_t failed, int64_t champScores, int64_t solvePoints,
                          int64_t failPoints, int64_t champPoints) {
    return solved * solvePoints - failed * failPoints + champScores * champPoints;
}

// MonthScore as the player file's signed 32-bit scores hold it: past their
// range the nearest value, so that order and sign hold.
inline int32_t StoredMonthScore(int64_t solved, int64_t failed, int64_t champScores,
                                int64_t solvePoints, int64_t failPoints, int64_t champPoints) {
    int64_t score = MonthScore(solved, failed, champScores, solvePoints, failPoints, champPoints);
    return static_cast<int32_t>(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX));
}
