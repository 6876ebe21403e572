// gb53setup nodes and watch: the running nodes of the current directory,
// listed from their sockets (those of other machines from their status files), and one node's
// screen and keyboard taken over by the sysop's terminal as if it were the node's console.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/node_client.h"
#include "platform/signals.h"
#include "platform/wait.h"
#include "tools/setup_commands.h"

namespace {

constexpr uint16_t kDetachKey = 0x001D;  // Ctrl-]
constexpr uint16_t kShellKey = 0x3F00;   // F5: the node has no terminal for it

struct Node {
    long pid;
    std::string host;  // empty: this machine
    std::string path;
    // node number, caller, line, activity, minutes left, seconds connected
    std::vector<std::string> fields;
    bool busy = false;  // its socket gave no status line
};

std::vector<std::string> SplitTabs(const char* text) {
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = text;; ++p) {
        if (*p == '\t' || *p == '\0' || *p == '\n') {
            fields.push_back(field);
            field.clear();
            if (*p != '\t') break;
        } else {
            field.push_back(*p);
        }
    }
    return fields;
}

// What a file name of the node folder says: "<host>.<tag>.<pid>.sock" and
// ".status" (the tag tells apart nodes of one host name and pid), or of
// older nodes "<host>.<pid>.sock", "<host>.<pid>.status" and "<pid>.sock"
// (no host).
struct NodeFileName {
    std::string host;
    long pid = -1;
    bool socket = false;
};

bool ParseNodeFile(const std::string& name, NodeFileName* parsed) {
    std::string stem;
    for (const char* suffix : {".sock", ".status"}) {
        size_t length = std::strlen(suffix);
        if (name.size() > length && name.compare(name.size() - length, length, suffix) == 0) {
            stem = name.substr(0, name.size() - length);
            parsed->socket = std::strcmp(suffix, ".sock") == 0;
        }
    }
    if (stem.empty() || stem[0] == '.') return false;
    size_t dot = stem.rfind('.');
    std::string digits = dot == std::string::npos ? stem : stem.substr(dot + 1);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    parsed->host = dot == std::string::npos ? "" : stem.substr(0, dot);
    size_t tagDot = parsed->host.find('.');
    if (tagDot != std::string::npos) {
        std::string tag = parsed->host.substr(tagDot + 1);
        if (tag.size() != 8 || tag.find_first_not_of("0123456789abcdef") != std::string::npos)
            return false;
        parsed->host.resize(tagDot);
    }
    if (dot != std::string::npos && parsed->host.empty()) return false;
    if (dot == std::string::npos && !parsed->socket) return false;
    parsed->pid = std::strtol(digits.c_str(), nullptr, 10);
    return true;
}

// Nodes found by the last FindNodes whose sockets this user may not use:
// they run as another user.
int deniedNodes = 0;
// Their pids and sockets, so that a watch of one is told why it may not.
std::vector<std::pair<long, std::string>> deniedSockets;

std::string ThisHost() {
    char host[72];
    NodeHostName(host, sizeof host);
    return host;
}

// A node of another machine, from the status file it keeps up to date;
// what it says is as old as the file.
void AddFromStatusFile(const std::string& path, const NodeFileName& parsed,
                       std::vector<Node>* nodes) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 4096) return;
    std::ifstream in(path);
    std::string line;
    if (!std::getline(in, line)) return;
    Node node{parsed.pid, parsed.host, path, SplitTabs(line.c_str())};
    node.fields.resize(6);
    long age = static_cast<long>(std::time(nullptr) - info.st_mtime);
    if (age < 0) age = 0;
    long on = std::strtol(node.fields[5].c_str(), nullptr, 10) + age;
    node.fields[5] = std::to_string(on);
    if (age > 60) node.fields[3] = "no news for " + std::to_string(age / 60) + " min";
    nodes->push_back(node);
}

// Every node: this machine's that answer on their sockets (stale sockets of
// this user are removed, others reported and left alone), and those of other
// machines from their status files. Nothing of another machine or another
// user is ever removed or connected to; nodes this user may not use are
// counted in deniedNodes.
std::vector<Node> FindNodes() {
    deniedNodes = 0;
    deniedSockets.clear();
    std::vector<Node> nodes;
    struct stat folder;
    if (lstat(kNodeFolder, &folder) != 0) return nodes;
    if (!S_ISDIR(folder.st_mode)) {
        std::printf("%s: not a folder (a link?); left alone\n", kNodeFolder);
        return nodes;
    }
    const std::string here = ThisHost();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kNodeFolder, error)) {
        std::string name = entry.path().filename().string();
        NodeFileName parsed;
        if (!ParseNodeFile(name, &parsed)) continue;
        std::string path = std::string(kNodeFolder) + "/" + name;
        bool local = parsed.host.empty() || parsed.host == here;
        if (!parsed.socket) {
            if (!local) AddFromStatusFile(path, parsed, &nodes);
            continue;
        }
        if (!local) continue;  // reached on its own machine only
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        if (!S_ISSOCK(info.st_mode)) {
            std::printf("%s: not a socket; left alone\n", path.c_str());
            continue;
        }
        char status[kMaxFramePayload + 1];
        if (NodeQuery(path.c_str(), status, sizeof status)) {
            Node node{parsed.pid, "", path, SplitTabs(status)};
            node.fields.resize(6);
            nodes.push_back(node);
        } else if (errno == ECONNREFUSED && parsed.host == here && info.st_uid == geteuid()) {
            // This machine's, this user's, and nobody listens: a node that stopped.
            std::remove(path.c_str());
            std::string statusFile = path.substr(0, path.size() - 5) + ".status";
            struct stat statusInfo;
            if (lstat(statusFile.c_str(), &statusInfo) == 0 && S_ISREG(statusInfo.st_mode) &&
                statusInfo.st_uid == geteuid())
                std::remove(statusFile.c_str());
            std::printf("%s: stale, no node listening; removed\n", path.c_str());
        } else if (errno == ECONNREFUSED) {
            std::printf("%s: stale, not this user's or of no known machine; left alone\n",
                        path.c_str());
        } else if (errno == EACCES || errno == EPERM) {
            deniedNodes++;
            deniedSockets.push_back({parsed.pid, path});
        } else if (errno != ENOENT) {
            // It runs but gave no answer in time (stuck on a terminal that
            // stopped reading, or a file lock): listed, never left out.
            Node node{parsed.pid, "", path, {"", "", "", "busy (no answer)"}};
            node.fields.resize(6);
            node.busy = true;
            nodes.push_back(node);
        }
    }
    std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) {
        return a.host != b.host ? a.host < b.host : a.pid < b.pid;
    });
    return nodes;
}

// `text` cut to `width` characters, a cut one ending in '~'.
std::string Cut(const std::string& text, size_t width) {
    if (text.size() <= width) return text;
    return text.substr(0, width - 1) + "~";
}

// One line a node: within 80 columns (a long name cut), or every field
// whole with `wide`.
int ListNodes(bool wide) {
    std::vector<Node> nodes = FindNodes();
    if (nodes.empty() && deniedNodes == 0) {
        std::printf("No nodes running.\n");
        return 0;
    }
    const char* format =
        wide ? "%-8s %-5s %-25s %-12s %-20s %5s %8s\n" : "%-7s %-4s %-22s %-11s %-18s %4s %6s\n";
    if (!nodes.empty()) std::printf(format, "PID", "NODE", "CALLER", "LINE", "DOING", "LEFT", "ON");
    bool otherShown = false;
    for (const Node& node : nodes) {
        if (!node.host.empty() && !otherShown) {
            std::printf("On other machines (from their status files; watch them there):\n");
            otherShown = true;
        }
        long seconds = std::strtol(node.fields[5].c_str(), nullptr, 10);
        char on[32] = "";
        if (!node.busy) std::snprintf(on, sizeof on, "%ld:%02ld", seconds / 60, seconds % 60);
        // Another machine's node is named host:pid (its pid means nothing here).
        std::string pid = node.host.empty() ? std::to_string(node.pid)
                                            : node.host + ":" + std::to_string(node.pid);
        std::string caller = wide ? node.fields[1] : Cut(node.fields[1], 22);
        std::printf(format, pid.c_str(), node.fields[0].c_str(), caller.c_str(),
                    node.fields[2].c_str(), node.fields[3].c_str(), node.fields[4].c_str(), on);
    }
    if (deniedNodes == 0) return 0;
    std::fprintf(stderr,
                 "gb53setup: %d node%s run%s that this user may not watch: run gb53setup as the "
                 "door's user or root\n",
                 deniedNodes, deniedNodes == 1 ? "" : "s", deniedNodes == 1 ? "s" : "");
    return 1;
}

// Set by FindSocket when more than one node of this machine answers to the
// name (one pid in two pid namespaces, say).
bool ambiguousName = false;

// The socket of a node of this machine named by its pid or, failing that,
// by its drop file's node number.
std::string FindSocket(const char* name) {
    ambiguousName = false;
    for (std::string byPid : {std::string(kNodeFolder) + "/" + ThisHost() + "." + name + ".sock",
                              std::string(kNodeFolder) + "/" + name + ".sock"}) {
        struct stat info;
        if (lstat(byPid.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return byPid;
    }
    std::vector<std::string> byPid;
    std::vector<std::string> byNumber;
    for (const Node& node : FindNodes()) {
        if (!node.host.empty()) continue;
        if (std::to_string(node.pid) == name) byPid.push_back(node.path);
        if (node.fields[0] == name) byNumber.push_back(node.path);
    }
    for (const auto& [pid, path] : deniedSockets)
        if (std::to_string(pid) == name) byPid.push_back(path);
    if (byPid.size() == 1) return byPid[0];
    if (byNumber.size() == 1) return byNumber[0];
    ambiguousName = byPid.size() > 1 || byNumber.size() > 1;
    return "";
}

NodeScreenReader reader;
bool nodeGone = false;

// The watch's own keys on the node's bottom row: the help line names
// Ctrl-] where the node's names F5 (which a watch refuses), the credit line
// says Ctrl-] detaches, and a refused key says why for a few seconds. The
// node's own row is kept apart, so its next frames land on it unchanged.
constexpr int kKeysRow = 24;
constexpr int kColumns = 80;
constexpr int64_t kRefusalMillis = 4000;
uint8_t nodeRow[kColumns][2];
bool nodeRowKept = false;
int64_t refusalUntil = 0;

std::string RowText() {
    std::string text;
    for (int column = 0; column < kColumns; column++) text += static_cast<char>(nodeRow[column][0]);
    return text;
}

void WriteOnKeysRow(int column, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size() && column + static_cast<int>(i) < kColumns; i++)
        VideoWriteCell(kKeysRow, column + static_cast<int>(i), static_cast<uint8_t>(text[i]),
                       attribute);
}

void RestoreNodeRow() {
    if (!nodeRowKept) return;
    for (int column = 0; column < kColumns; column++)
        VideoWriteCell(kKeysRow, column, nodeRow[column][0], nodeRow[column][1]);
}

void DressKeysRow() {
    for (int column = 0; column < kColumns; column++)
        VideoReadCell(kKeysRow, column, &nodeRow[column][0], &nodeRow[column][1]);
    nodeRowKept = true;
    uint8_t attribute = nodeRow[0][1];
    if (MonotonicMillis() < refusalUntil) {
        std::string why =
            "  F5 refused: the shell needs the node's own terminal.   Ctrl-] detaches";
        why.resize(kColumns - 1, ' ');
        WriteOnKeysRow(0, why, attribute);
        return;
    }
    const std::string text = RowText();
    const std::string shell = "F5-Shell To Dos";
    const std::string credit = "F1 - SysOp Functions";
    size_t at = text.find(shell);
    if (at != std::string::npos) {
        WriteOnKeysRow(static_cast<int>(at), "Ctrl-]-Detach  ", nodeRow[at][1]);
        return;
    }
    // The credit line: the key goes into its blank middle, before F1's.
    const std::string detach = "Ctrl-] - Detach   ";
    at = text.find(credit);
    if (at != std::string::npos && at >= detach.size() &&
        text.compare(at - detach.size(), detach.size(), std::string(detach.size(), ' ')) == 0)
        WriteOnKeysRow(static_cast<int>(at - detach.size()), detach, nodeRow[at][1]);
}

void OnNodeData(int fd, int) {
    RestoreNodeRow();
    if (!NodeReadScreen(fd, &reader)) nodeGone = true;
    DressKeysRow();
}

int Watch(const char* name) {
    std::string path = FindSocket(name);
    if (path.empty() && deniedNodes > 0) {
        std::fprintf(stderr,
                     "gb53setup: no running node %s that this user may watch (%d run as "
                     "another user)\n",
                     name, deniedNodes);
        return 1;
    }
    if (path.empty() && ambiguousName) {
        std::fprintf(stderr,
                     "gb53setup: more than one node answers to %s: name it by its node number "
                     "(gb53setup nodes)\n",
                     name);
        return 1;
    }
    if (path.empty()) {
        // A node of another machine is watched on its own machine.
        for (const Node& node : FindNodes()) {
            if (!node.host.empty() &&
                (std::to_string(node.pid) == name || node.fields[0] == name)) {
                std::fprintf(stderr, "gb53setup: node %s runs on %s: watch it there\n", name,
                             node.host.c_str());
                return 1;
            }
        }
        std::fprintf(stderr, "gb53setup: no running node %s\n", name);
        return 1;
    }
    int fd = NodeConnect(path.c_str());
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        std::fprintf(stderr,
                     "gb53setup: %s runs as another user: this user may not watch it (run "
                     "gb53setup as the door's user or root)\n",
                     path.c_str());
        return 1;
    }
    if (fd < 0) {
        std::fprintf(stderr, "gb53setup: %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    if (!NodeSend(fd, kFrameWatch, nullptr, 0)) {
        std::fprintf(stderr, "gb53setup: %s: the node hung up\n", path.c_str());
        return 1;
    }
    VideoSetMode(3);
    ConsoleStart(0);  // a local call's console: this terminal is no caller's line
    if (!ConsolePresent()) {
        std::fprintf(stderr, "gb53setup: watch needs a terminal\n");
        return 1;
    }
    WaitAddFd(fd, false, OnNodeData);
    bool detached = false;
    while (!nodeGone && !detached && !HangupSignalled() && ConsolePresent()) {
        WaitForInput();
        if (refusalUntil != 0 && MonotonicMillis() >= refusalUntil) {
            refusalUntil = 0;
            RestoreNodeRow();
            DressKeysRow();
        }
        while (!nodeGone && !detached && KeyWaiting()) {
            uint16_t code = ReadKeyCode();
            if (code == kDetachKey) {
                detached = true;
            } else if (code == kShellKey) {
                ConsoleBeep();
                refusalUntil = MonotonicMillis() + kRefusalMillis;
                RestoreNodeRow();
                DressKeysRow();
            } else {
                uint8_t key[2] = {static_cast<uint8_t>(code & 0xFF),
                                  static_cast<uint8_t>(code >> 8)};
                if (!NodeSend(fd, kFrameKey, key, sizeof key)) nodeGone = true;
            }
        }
    }
    // The node's screen stays the node's: nothing of it is left behind.
    VideoSetMode(3);
    ConsoleStop();
    std::printf(detached ? "Detached from %s.\n" : "The node has ended (%s).\n", path.c_str());
    return 0;
}

}  // namespace

int SetupNodes(int argc, char** argv) {
    bool wide = argc == 1 && std::strcmp(argv[0], "--wide") == 0;
    if (argc != 0 && !wide) {
        std::fprintf(stderr, "usage: gb53setup nodes [--wide]\n");
        return 1;
    }
    return ListNodes(wide);
}

int SetupWatch(int argc, char** argv) {
    if (argc != 1 || argv[0][0] == '\0' ||
        std::strspn(argv[0], "0123456789") != std::strlen(argv[0])) {
        std::fprintf(stderr, "usage: gb53setup watch <pid|node>\n");
        return 1;
    }
    return Watch(argv[0]);
}
