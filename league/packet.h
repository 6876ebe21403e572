// The league's packets: a board's month of counts ("scores") and the hub's
// combined table ("standings"), as versioned text ending in a line count and
// a CRC-32, so that a packet is checked whole before any of it is used.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "league/league_config.h"

// The packet's grammar, by version (doc/formats.md gives it whole):
// - Every version: the first line "GIBBETRON-LEAGUE <version>", the last two
//   "lines <count>" and "crc32 <8 hex digits>"; lines end in LF, no control
//   byte. This frame never changes, so any build checks any packet whole.
// - Version 1 (5.3): kind, league, season, from, to, board, month, serial,
//   standings' points, then "node"/"rank" or "player" lines, then "end".
// A reader takes every version up to kPacketVersion. A newer packet is not
// damaged: its version is given back (ParsePacket's packet.version), and the
// hub and member keep it in league/newer/ until this board is upgraded. A
// packet is written in the version its reader is known to take (the hub
// answers each board in the newest version that board has sent).
constexpr char kPacketMagic[] = "GIBBETRON-LEAGUE";
constexpr int kPacketVersion = 1;  // the newest this build reads and writes
constexpr char kScoresExtension[] = ".gsc";
constexpr char kStandingsExtension[] = ".gst";
// Nothing larger is read: a board's month, or the league's, fits well within.
constexpr long kLargestPacket = 16L << 20;
constexpr size_t kMostPlayers = 100000;

enum class PacketKind { kScores, kStandings };

// Held by the hundred thousand: sized as Gibb.USR's counters are (16 bits,
// letters 31), so that a player takes 64 bytes.
struct LeaguePlayer {
    std::string name;  // as Gibb.USR holds it, upper case, at most 25 bytes
    uint16_t solved = 0;
    uint16_t failed = 0;
    uint16_t champScores = 0;
    uint16_t bestRun = 0;
    int32_t lettersRight = 0;
    int32_t lettersWrong = 0;
    // Standings only.
    int64_t score = 0;
    int rank = 0;
    int board = 0;  // the board's number in the node list
};

// A board in the standings: its number, address and name, players and points.
struct LeagueBoard {
    int number = 0;
    FtnAddress address;
    int players = 0;
    int64_t total = 0;
    std::string name;
};

struct LeaguePacket {
    // Read: the version on its first line (above kPacketVersion when the
    // packet is refused as newer). Written: the version to write, 1 to
    // kPacketVersion.
    int version = kPacketVersion;
    PacketKind kind = PacketKind::kScores;
    std::string league;
    int season = 0;
    FtnAddress from;
    FtnAddress to;
    std::string board;  // the sender's name
    int year = 0;
    int month = 0;
    uint64_t serial = 0;
    // Standings: the league's points, the boards, the players ranked.
    int solvePoints = 0;
    int failPoints = 0;
    int champPoints = 0;
    std::vector<LeagueBoard> boards;
    std::vector<LeaguePlayer> players;
};

// A packet of this board's league: its kind, sender and addressee, the
// league, season and board name from the configuration.
LeaguePacket NewPacket(const LeagueConfig& config, PacketKind kind, const FtnAddress& from,
                       const FtnAddress& to);

uint32_t Crc32(const char* data, size_t length);
// The packet as text (lines end in LF).
std::string PacketText(const LeaguePacket& packet);
// A packet's text as the pieces it is written in, one after the other: the
// parts every addressee's copy shares are held once.
struct OutgoingText {
    std::shared_ptr<const std::string> head;  // up to the line "to ..."
    std::shared_ptr<const std::string> rest;  // from the line after it to the line count
    std::string to;                           // this addressee's "to" line
    std::string crc;                          // and its CRC line
};
// The packet's text for each of `to` (the packet's own addressee left
// aside), its players and boards written once.
std::vector<OutgoingText> PacketTexts(const LeaguePacket& packet,
                                      const std::vector<FtnAddress>& to);
// The pieces as one text.
std::string WholeText(const OutgoingText& text);
// The most a scores packet's "player" line takes, its name of at most 25
// bytes and its letter counts not below 0 included.
constexpr size_t kScoresLineMost = 96;
// A scores packet's "player" line of these counts (its name aside) and
// `name`, written at `at`; the end of the line.
char* PutScoresPlayer(char* at, const LeaguePlayer& counts, std::string_view name);
// A scores packet's text around its `count` player lines written already
// (`players`): what goes before them and after them, the CRC line included.
struct ScoresText {
    std::string before;
    std::string after;
};
ScoresText ScoresAround(const LeaguePacket& packet, std::string_view players, size_t count);
// Looks at a packet's head (everything before its players and boards) before
// the body is read: false, with the reason in *why, refuses the packet there.
using PacketHeadCheck = std::function<bool(const LeaguePacket& head, std::string* why)>;
// Reads a whole packet's text; false, with the reason, when any part of it
// is out of place, out of bounds or does not match its line count and CRC.
// A packet of a version above kPacketVersion is refused with its version in
// packet->version (PacketIsNewer).
bool ParsePacket(std::string_view text, LeaguePacket* packet, std::string* error,
                 const PacketHeadCheck& check = {});
// The head alone, the whole text's line count and CRC checked.
bool ParsePacketHead(std::string_view text, LeaguePacket* packet, std::string* error);
// A refused packet is only newer than this build reads: keep it, do not
// count it as damaged.
bool PacketIsNewer(const LeaguePacket& packet);
// Players' names, each once, in time linear in their number however they
// were chosen: open addressing over the players' indexes, hashed with a key
// of this run's own, so that no member can make names that share a slot.
struct PlayerNames {
    std::vector<uint32_t> slots;  // bits of the hash above a player's index + 1; 0 is free
    size_t mask = 0;
    unsigned indexBits = 0;
    uint64_t key = 0;

    // Room for `most` names.
    void Start(size_t most);
    // False when `players` holds `name` already; else it is now the name of
    // players[index] (which the caller adds before the next Insert).
    bool Insert(std::string_view name, const std::vector<LeaguePlayer>& players, uint32_t index);
    // The same with the name's Hash made already.
    bool InsertHashed(uint64_t hash, std::string_view name,
                      const std::vector<LeaguePlayer>& players, uint32_t index);
    // The same with the names held elsewhere: nameOf(i) is the name of index i.
    template <typename NameOf>
    bool InsertWith(uint64_t hash, std::string_view name, const NameOf& nameOf, uint32_t index) {
        // The slot's spare high bits hold bits of the hash, compared before any name is.
        const uint32_t indexMask = indexBits >= 32 ? ~0u : (1u << indexBits) - 1;
        const uint32_t tag = static_cast<uint32_t>(hash >> 32) & ~indexMask;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            uint32_t held = slots[slot];
            if (held == 0) {
                slots[slot] = tag | (index + 1);
                return true;
            }
            if ((held & ~indexMask) == tag && nameOf((held & indexMask) - 1) == name) return false;
        }
    }
    uint64_t Hash(std::string_view name) const;
};
// The indexes of the players whose name an earlier one has, in order, at
// most `most` of them.
std::vector<size_t> RepeatedNames(const std::vector<LeaguePlayer>& players,
                                  size_t most = ~size_t{0});
// Whether a player's or a board's name may stand in a packet.
bool ValidName(std::string_view name, size_t longest);
// "2026-12"
std::string MonthText(int year, int month);
