// The league's folder in the working directory: its log, the serial that
// only rises, the packets waiting to be sent, and the folders that packets
// which fail their checks are moved into.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "league/packet.h"
#include "platform/files.h"

// league/<name>
std::string LeaguePath(const std::string& name);
// Makes league/ and its sub-folders; false when it cannot.
bool MakeLeagueFolders();
// One line in league/league.log (stamped with the time) and on stderr.
void LeagueLog(const std::string& line);
// A serial above every one this board has used, kept in league/serial.
// 0 when the serial could not be kept (no packet may then be made).
uint64_t NextSerial();
// The lines of a regular file of at most `most` bytes, without their line
// ends; none when it is missing, larger or not a regular file.
std::vector<std::string> RegularFileLines(const std::string& path, long most);
// The absolute form of a path (relative to the working directory).
std::string AbsolutePath(const std::string& path);
// Writes a packet into league/out under a name never used before (the
// sender's address and the packet's serial); gives its absolute path, or ""
// when it could not be written.
std::string WriteOutgoing(const LeaguePacket& packet);
// The same with the packet's text made already.
std::string WriteOutgoing(const LeaguePacket& packet, const OutgoingText& text);
// The same with its text as pieces written one after the other.
std::string WriteOutgoingPieces(const LeaguePacket& packet, const FilePiece* pieces, size_t count);
// The regular files and links in `folder` whose names end in `extension`
// (or in it and ".N", binkd's name for a second file of the same name),
// sorted by name. Nothing in them is opened.
std::vector<std::string> PacketsIn(const std::string& folder, const char* extension);
// Moves `path` into league/<aside>/ (a number added when the name is taken)
// and logs why. Never opens it. False (logged) when it could not be moved.
bool MoveAside(const std::string& path, const char* aside, const std::string& why);
// Reads and checks a packet file, never through a link and never past
// kLargestPacket; false with the reason. `check` sees its head first.
bool ReadPacketFile(const std::string& path, LeaguePacket* packet, std::string* error,
                    const PacketHeadCheck& check = {});
// The head of a packet file, the whole file's line count and CRC checked.
bool ReadPacketHeadFile(const std::string& path, LeaguePacket* packet, std::string* error);
// Puts `path` at `target` by rename (across file systems, copied durably,
// then removed); false with the error's text in *error.
bool MoveFile(const std::string& path, const std::string& target, std::string* error = nullptr);
// Runs `job` on the league's configuration, read and checked, with the
// league's folders made and its byte of Gibb.LCK held (binkd's exec hook may
// start several league jobs at once: one works at a time); a `hubOnly` job
// is refused on a board that is not the hub. A new season's first job moves
// the season before's files to its history first. 1, told, when any of it
// fails.
int RunLeagueJob(int (*job)(const LeagueConfig& config), bool hubOnly);
// The month before (year, month).
void PreviousMonth(int* year, int* month);
