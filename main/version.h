// Which build this is: the release (set once, in the build) and the versions
// of the files and packets it reads and writes, for --version.
#pragma once
#include <cstdio>

// "5.3.1": the release as the package and NEWS.md name it.
extern const char kReleaseVersion[];

// "--version" as the only argument.
bool AskedForVersion(int argc, char** argv);
// "<program> (Gibbetron) 5.3.1" and a line per stored format: the version it
// writes and those it reads. Touches no file.
void PrintVersion(FILE* to, const char* program);
