/*
 * Declares the title screens, drawn for ANSI or for text callers.
 */
#pragma once

void ShowAnsiTitle();
void ShowTextTitle();
