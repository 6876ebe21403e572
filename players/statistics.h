/*
 * Declares the personal statistics call and one working on a caller's buffer.
 */
#pragma once

void ShowPersonalStats();
void RankText(char* buffer);
