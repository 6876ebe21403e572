// league.cfg: `key = value` lines, # comments; node lines repeat.
#include "league/league_config.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/files.h"

namespace {

// Digits alone are taken, so signs, blanks and an empty text fail. Nine digits at most keep the
// value (999999999) within an int before the range is looked at. *out is written only on success.
bool ParseNumber(const std::string& text, long low, long high, int* out) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < low || value > high) return false;
    *out = static_cast<int>(value);
    return true;
}

std::string Trim(const std::string& text) {
    // The \r is trimmed as well, so a file with CR LF line ends reads like any other.
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// Printable bytes only (code page 437 above 127 allowed): what goes into a
// packet's line must not break it.
bool PlainText(const std::string& text) {
    // The unsigned type matters: where char is signed, a byte above 127 would be negative, fall
    // below 32 and be refused.
    for (unsigned char c : text)
        if (c < 32 || c == 127) return false;
    return true;
}

// From 1 to 16 letters, digits, dashes or underscores, so a tag holds no blank, dot or slash.
bool ValidTag(const std::string& tag) {
    if (tag.empty() || tag.size() > 16) return false;
    for (char c : tag)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

// "<number> <address> <box> <name>"
bool ParseNode(const std::string& text, LeagueNode* node) {
    // Each buffer is one byte larger than its width in the sscanf below, for the terminator;
    // change both together.
    char number[16], address[64], box[1024];
    int used = 0;
    // %n does not count towards the result, so 3 means three words read. For "3 2:5/7 /in/b3 Night
    // Owl" used becomes 15, where the name starts. The name may hold blanks because it is the rest
    // of the line; the box may not.
    if (std::sscanf(text.c_str(), "%15s %63s %1023s %n", number, address, box, &used) != 3)
        return false;
    node->name = Trim(text.substr(static_cast<size_t>(used)));
    node->box = box;
    // The node may be partly filled when this fails, so the caller must drop it on false, as
    // SetLeagueField does.
    return ParseNumber(number, 1, 9999, &node->number) && ParseAddress(address, &node->address) &&
           !node->name.empty() && node->name.size() <= 40 && PlainText(node->name);
}

}  // namespace

bool ParseAddress(const std::string& text, FtnAddress* address) {
    // Without an @ find gives npos, and substr then takes the whole text.
    std::string plain = text.substr(0, text.find('@'));
    int zone, net, node, point = 0, used = 0;
    const char* s = plain.c_str();
    if (std::sscanf(s, "%d:%d/%d%n", &zone, &net, &node, &used) != 3) return false;
    // The point is optional and is read from just after the dot. In "2:5/7.3" used is 5 at the
    // dot, more is 1, and used ends at 7, the end of the text.
    if (s[used] == '.') {
        int more = 0;
        if (std::sscanf(s + used + 1, "%d%n", &point, &more) != 1) return false;
        used += 1 + more;
    }
    // Whatever follows the numbers makes the address bad. The signs and blanks are looked for by
    // hand because %d would accept them, as in "2:+5/7".
    if (s[used] != '\0' || std::strchr(s, '-') != nullptr || std::strchr(s, '+') != nullptr ||
        std::strchr(s, ' ') != nullptr)
        return false;
    // The zone starts at 1, so a parsed address never has zone 0; CheckLeagueConfig relies on this
    // to tell an address not set. *address stays untouched on failure.
    if (zone < 1 || zone > 32767 || net < 0 || net > 32767 || node < 0 || node > 32767 ||
        point < 0 || point > 32767)
        return false;
    *address = FtnAddress{zone, net, node, point};
    return true;
}

// A point of 0 is left out, and ParseAddress reads its absence back as 0, so text and address
// convert both ways. The buffer fits four ints of 11 characters, three separators and the
// terminator: 48 bytes.
std::string AddressText(const FtnAddress& a) {
    char text[48];
    if (a.point != 0)
        std::snprintf(text, sizeof text, "%d:%d/%d.%d", a.zone, a.net, a.node, a.point);
    else
        std::snprintf(text, sizeof text, "%d:%d/%d", a.zone, a.net, a.node);
    return text;
}

bool IsHub(const LeagueConfig& config) {
    // All four parts must agree, the point too. Two addresses not yet set are also equal, so the
    // answer means something only once both are known.
    return config.address == config.hub;
}

// Looks at one field by itself; what the fields need from each other is left to CheckLeagueConfig.
// A key given twice takes the later value, except node, which adds a board each time.
bool SetLeagueField(LeagueConfig* c, const std::string& key, const std::string& rawValue,
                    std::string* error) {
    std::string value = Trim(rawValue);
    bool ok = true;
    if (key == "league") {
        ok = ValidTag(value);
        if (ok) c->league = value;
    } else if (key == "season") {
        ok = ParseNumber(value, 1, 99999, &c->season);
    } else if (key == "address") {
        ok = ParseAddress(value, &c->address);
    } else if (key == "hub") {
        ok = ParseAddress(value, &c->hub);
    } else if (key == "outbound") {
        ok = !value.empty() && PlainText(value);
        if (ok) c->outbound = value;
    } else if (key == "outboundZone") {
        ok = ParseNumber(value, 0, 32767, &c->outboundZone);
    } else if (key == "flavour") {
        ok = value == "normal" || value == "crash" || value == "hold" || value == "direct";
        if (ok) c->flavour = value;
    } else if (key == "inbound" || key == "insecure") {
        // Empty is allowed here, as a hub needs no inbound and the insecure one is optional;
        // CheckLeagueConfig asks a member for its inbound.
        ok = PlainText(value);
        if (ok) (key == "inbound" ? c->inbound : c->insecure) = value;
    } else if (key == "board") {
        // The same limit of 40 bytes as for a name in the node list.
        ok = !value.empty() && value.size() <= 40 && PlainText(value);
        if (ok) c->board = value;
    } else if (key == "bulletin" || key == "ansiBulletin") {
        ok = !value.empty() && PlainText(value);
        if (ok) (key == "bulletin" ? c->bulletin : c->ansiBulletin) = value;
    } else if (key == "webFolder") {
        ok = !value.empty() && PlainText(value);
        if (ok) c->webFolder = value;
    } else if (key == "node") {
        LeagueNode node;
        ok = ParseNode(value, &node);
        if (ok) c->nodes.push_back(node);
    } else if (key == "points") {
        char s[16], f[16], h[16];
        // The order is solved, failed, champion, as LeagueConfigText writes it. The points taken
        // off for a failure are given as a positive number, since ParseNumber takes no sign.
        ok = std::sscanf(value.c_str(), "%15s %15s %15s", s, f, h) == 3 &&
             ParseNumber(s, 0, 10000, &c->solvePoints) &&
             ParseNumber(f, 0, 10000, &c->failPoints) && ParseNumber(h, 0, 10000, &c->champPoints);
    } else if (key == "closeDay") {
        // Up to 28, a day that every month has.
        ok = ParseNumber(value, 1, 28, &c->closeDay);
    } else {
        *error = "unknown field '" + key + "'";
        return false;
    }
    if (!ok) *error = "bad value for " + key + ": '" + value + "'";
    return ok;
}

// Reports the first thing wrong and stops. The order matters: both addresses are known to be set
// before IsHub compares them to decide whether an inbound or a node list is required.
bool CheckLeagueConfig(const LeagueConfig& c, std::string* error) {
    if (c.league.empty())
        *error = "no league tag (league=)";
    else if (c.address.zone == 0)
        *error = "no address of this board (address=)";
    else if (c.hub.zone == 0)
        *error = "no hub address (hub=)";
    else if (c.outbound.empty())
        *error = "no BSO outbound (outbound=)";
    else if (c.board.empty())
        *error = "no board name (board=)";
    else if (!IsHub(c) && c.inbound.empty())
        *error = "no inbound from the hub (inbound=)";
    else if (IsHub(c) && c.nodes.empty())
        *error = "a hub needs its node list (node=)";
    else {
        // Files from the insecure inbound must never pass for a secure box's.
        auto folder = [](std::string path) {
            while (path.size() > 1 && path.back() == '/') path.pop_back();
            // Works on the text alone, so the folders need not exist and links are not followed.
            // "/in/./box" equals "/in/box"; the slashes were cut first because a trailing one
            // survives normalising and would make equal folders differ.
            return std::filesystem::path(path).lexically_normal();
        };
        // An empty path matches nothing, so a hub with no inbound and no insecure folder is not
        // refused for two empty settings.
        auto same = [&folder](const std::string& a, const std::string& b) {
            return !a.empty() && !b.empty() && folder(a) == folder(b);
        };
        bool insecureBox = same(c.inbound, c.insecure);
        // On the hub each node's box is a secure one too, so the insecure inbound is compared with
        // them all, not just with the inbound.
        for (const LeagueNode& n : c.nodes) insecureBox = insecureBox || same(n.box, c.insecure);
        if (insecureBox) {
            *error = "the insecure inbound cannot be a secure box";
            return false;
        }
        // With j below i each pair is compared once and the later node is the one named: among
        // nodes numbered 1, 2, 2 the third is reported as repeating the second.
        for (size_t i = 0; i < c.nodes.size(); i++)
            for (size_t j = 0; j < i; j++)
                if (c.nodes[i].number == c.nodes[j].number ||
                    c.nodes[i].address == c.nodes[j].address || c.nodes[i].box == c.nodes[j].box) {
                    *error = "node " + std::to_string(c.nodes[i].number) +
                             " repeats another's number, address or box";
                    return false;
                }
        return true;
    }
    // Reached from the branches for a missing field, after *error was set.
    return false;
}

// Starts from the defaults, so nothing of an earlier load stays behind. On false *config holds
// whatever was read up to the fault and must not be used.
bool LoadLeagueConfig(LeagueConfig* config, std::string* error, const char* path) {
    *config = LeagueConfig{};
    long length = 0;
    char* text = FileReadAll(path, &length);
    if (text == nullptr) {
        *error = std::string(path) + ": cannot be read";
        return false;
    }
    std::string all(text, static_cast<size_t>(length));
    delete[] text;
    size_t start = 0;
    int lineNumber = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = Trim(all.substr(start, end - start));
        start = end + 1;
        // Counted before blank lines and comments are skipped, so the number in an error is the
        // one an editor shows.
        lineNumber++;
        if (line.empty() || line[0] == '#') continue;
        // The first = divides the line, so a value may itself contain one.
        size_t equals = line.find('=');
        std::string why;
        if (equals == std::string::npos) {
            why = "no '=' in the line";
        } else if (SetLeagueField(config, Trim(line.substr(0, equals)), line.substr(equals + 1),
                                  &why)) {
            continue;
        }
        *error = std::string(path) + " line " + std::to_string(lineNumber) + ": " + why;
        return false;
    }
    // Runs after the last line, since fields may come in any order. A fault here concerns the file
    // as a whole, so the message has the path but no line number.
    if (!CheckLeagueConfig(*config, error)) {
        *error = std::string(path) + ": " + *error;
        return false;
    }
    return true;
}

// Built from the fields alone, so comments a sysop wrote by hand are not carried over. Each key
// and value must be in the form SetLeagueField reads, or the written file would not load again.
std::string LeagueConfigText(const LeagueConfig& c) {
    std::string out =
        "# The league this board plays in (gb53setup league join writes this file).\n";
    auto put = [&out](const char* key, const std::string& value, const char* meaning) {
        out += std::string("# ") + meaning + "\n" + key + " = " + value + "\n";
    };
    put("league", c.league, "the league's tag");
    put("season", std::to_string(c.season), "the season: packets of another never count");
    put("address", AddressText(c.address), "this board's FTN address");
    put("hub", AddressText(c.hub), "the league hub's address");
    put("board", c.board, "this board's name in the standings");
    put("outbound", c.outbound, "binkd's BSO outbound (the domain's folder)");
    put("outboundZone", std::to_string(c.outboundZone),
        "the outbound's default zone (0: this board's zone)");
    put("flavour", c.flavour, "attaches as normal, crash, hold or direct mail");
    put("inbound", c.inbound, "the secure inbound (or box) the hub's files arrive in");
    put("insecure", c.insecure, "the insecure inbound: league packets there are set aside");
    put("bulletin", c.bulletin, "the league's plain top-ten bulletin, or NONE");
    put("ansiBulletin", c.ansiBulletin, "the league's ANSI top-ten bulletin, or NONE");
    // Written only when set: a build before it refuses a field it does not know.
    if (c.webFolder != "NONE")
        put("webFolder", c.webFolder, "the folder of the league's web pages, or NONE");
    // A member that still has nodes keeps them, with the points and closing day, so that rewriting
    // its file does not lose a node list.
    if (IsHub(c) || !c.nodes.empty()) {
        put("points",
            std::to_string(c.solvePoints) + " " + std::to_string(c.failPoints) + " " +
                std::to_string(c.champPoints),
            "the league's points: solved, failed (taken off), champion");
        put("closeDay", std::to_string(c.closeDay),
            "a month's packets are counted until this day of the next");
        // The order and single blanks are what ParseNode expects: the name stands last because it
        // alone may contain blanks.
        out += "# the node list: number, address, the secure box of its files, name\n";
        for (const LeagueNode& n : c.nodes)
            out += "node = " + std::to_string(n.number) + " " + AddressText(n.address) + " " +
                   n.box + " " + n.name + "\n";
    }
    return out;
}

bool LeagueConfigured() {
    // Looks only for the file in the working directory; it may still fail to load, which
    // LoadLeagueConfig finds out.
    return FileExists(kLeagueConfigFile);
}
