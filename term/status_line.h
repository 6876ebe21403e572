// The sysop's two status rows and the caller's time left.
#pragma once

void DrawStatusLine();
float UpdateTimeLeft();
void ShowHelpLine(int duringChat);
// Puts the credit line back on row 24.
void DrawCreditLine();
