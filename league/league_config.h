// The league's configuration, league.cfg beside the door's: which league
// this board is in, its FTN address and the hub's, the BSO outbound and the
// inbound its packets come from; on the hub, the node list as well.
#pragma once
#include <string>
#include <vector>

// Format version 1 (5.3): "key = value" lines, '#' comments, no version
// written. A newer build reads every older file (a key it adds has a
// default). An older build refuses a key it does not know, naming its line,
// and runs no league job: a sysop sets a key added later only once every
// machine of the board runs a build that knows it.
constexpr char kLeagueConfigFile[] = "league.cfg";
// The league's own files in the working directory (snapshots, serial,
// packets waiting to be sent, standings, what was moved aside).
constexpr char kLeagueFolder[] = "league";

struct FtnAddress {
    int zone = 0;
    int net = 0;
    int node = 0;
    int point = 0;
    bool operator==(const FtnAddress&) const = default;
};

// zone:net/node[.point], optionally followed by @domain (which is dropped).
bool ParseAddress(const std::string& text, FtnAddress* address);
std::string AddressText(const FtnAddress& address);

// One board of the hub's node list.
struct LeagueNode {
    int number = 0;
    FtnAddress address;
    std::string box;  // the secure inbox binkd gives this link's files
    std::string name;
};

struct LeagueConfig {
    std::string league;  // the league's tag
    int season = 1;
    FtnAddress address;  // this board
    FtnAddress hub;
    std::string outbound;  // the BSO root of the default zone
    int outboundZone = 0;  // that default zone (0: this board's zone)
    std::string flavour = "normal";
    std::string inbound;   // a member's box of files from the hub
    std::string insecure;  // the insecure inbound, swept of league packets
    std::string board;     // this board's name
    std::string bulletin = "NONE";
    std::string ansiBulletin = "NONE";
    // Where the league's jobs write league.html and league.json, or NONE
    // (the door writes them into its own webFolder after each call).
    std::string webFolder = "NONE";
    // The hub's part.
    std::vector<LeagueNode> nodes;
    int solvePoints = 10;
    int failPoints = 5;
    int champPoints = 5;
    int closeDay = 5;  // a month closes on this day of the next
};

bool IsHub(const LeagueConfig& config);

// Applies one `key=value` (or the value of a line `key = value`); false with
// a reason in *error when the key is unknown or the value does not fit.
bool SetLeagueField(LeagueConfig* config, const std::string& key, const std::string& value,
                    std::string* error);
// Whether everything the configuration needs is there and fits together.
bool CheckLeagueConfig(const LeagueConfig& config, std::string* error);
// Reads league.cfg (or `path`); false with the reason (and its line) in *error.
bool LoadLeagueConfig(LeagueConfig* config, std::string* error,
                      const char* path = kLeagueConfigFile);
// The file's text, every field, comments naming what they mean.
std::string LeagueConfigText(const LeagueConfig& config);
// Whether this working directory takes part in a league.
bool LeagueConfigured();
