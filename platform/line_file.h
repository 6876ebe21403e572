// Text files of CR LF lines read whole (FileReadAll): the slot, record and
// today files. The lines are cut in place in the file's buffer.
#pragma once

// The CRs in `length` bytes of `text`.
int CountCrs(const char* text, long length);

// Cuts `text` (`length` bytes, NULs after) at every CR, each made a NUL:
// lines[0] is the text, lines[k] starts two bytes after the k-th CR (the
// CR LF), clipped to the end, for k below `count`; lines past the last CR
// are the empty end. Gives the number of CRs.
int SplitAtCrs(char* text, long length, char** lines, int count);

// CR LF becomes "\n" and byte 26 ends the text, in place; *length becomes
// the new length, with a NUL after.
void CrLfToLf(char* text, long* length);

// The next "\n"-ended line at *at (the "\n" made a NUL), or null at `end`.
char* NextLine(char** at, char* end);
