/*
 * Declares the call for the score board, which takes and returns nothing.
 */
#pragma once

void ShowScoreBoard();
