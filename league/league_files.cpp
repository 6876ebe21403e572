// The league folder's log, serial, outgoing packets and set-aside folders.
#include "league/league_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

#include "league/season.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace fs = std::filesystem;

// Keeps the league folder on disk: it builds paths under it, appends the log, hands out serials,
// writes outgoing packets and moves unwanted ones aside. RunLeagueJob is the frame a job runs in:
// lock, configuration, hub check, folders, season, then the job. Inside a job, PacketsIn lists
// candidates without opening them, the two packet readers share ReadPacketBytes, and MoveAside
// takes what is refused. NextSerial does no locking of its own, so the merge calls it while the
// job holds the league lock.
std::string LeaguePath(const std::string& name) {
    return std::string(kLeagueFolder) + "/" + name;
}

// The empty name stands for the league folder itself. An existing folder is no failure, which is
// why the error code is tested and not the return value. The first failure ends the loop.
bool MakeLeagueFolders() {
    std::error_code error;
    for (const char* folder : {"", "out", "bad", "late", "early", "boards", "history"}) {
        fs::create_directories(LeaguePath(folder), error);
        if (error) {
            // RunLeagueJob builds its message from errno, so the library's error code is copied
            // there.
            errno = error.value();
            return false;
        }
    }
    return true;
}

void LeagueLog(const std::string& line) {
    char stamp[32];
    FormatLocalTime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", NowSeconds());
    // Names from outside (files in a box, a member's board) are in the line.
    std::string shown = EscapedControls(line);
    // The line end is added after the escaping, so that it stays a real one.
    std::string text = std::string(stamp) + " " + shown + "\n";
    std::fprintf(stderr, "gb53setup: %s\n", shown.c_str());
    std::error_code error;
    // A log line may come before MakeLeagueFolders has run, as when the lock is refused, so the
    // folder is made here too.
    fs::create_directories(kLeagueFolder, error);
    int handle = FileOpen(LeaguePath("league.log").c_str(), kFileAppendCreate);
    // Without a log file the line has still gone to stderr.
    if (handle < 0) return;
    FileWrite(handle, text.data(), text.size());
    FileClose(handle);
}

uint64_t NextSerial() {
    std::string path = LeaguePath("serial");
    uint64_t last = 0;
    long length = 0;
    char* text = FileReadRegular(path.c_str(), 64, &length);
    if (text != nullptr) {
        text[length] = '\0';
        last = std::strtoull(text, nullptr, 10);
        delete[] text;
    } else if (FileExists(path.c_str())) {
        return 0;  // there, but not to be read: a serial might be used again
    }
    uint64_t now = static_cast<uint64_t>(static_cast<uint32_t>(NowSeconds()));
    // The clock gives a fresh start when the serial file is missing, and last + 1 keeps the serial
    // rising when the clock does not. With 500 kept and the clock at 1000 the result is 1000; a
    // second call in that same second gives 1001.
    uint64_t next = std::max(last + 1, now);
    std::string kept = std::to_string(next) + "\n";
    // The serial is given out only once it is on disk, so a failed write cannot lead to its being
    // used twice.
    return FileReplace(path.c_str(), kept.data(), kept.size()) ? next : 0;
}

std::vector<std::string> RegularFileLines(const std::string& path, long most) {
    std::vector<std::string> lines;
    long length = 0;
    char* text = FileReadRegular(path.c_str(), most, &length);
    if (text == nullptr) return lines;
    std::string all(text, static_cast<size_t>(length));
    delete[] text;
    // A line end at the end of the file adds no empty last line, but empty lines between others
    // are kept: "a\n\nb\n" gives "a", "" and "b".
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    // Falls back to the path as given on an error. The normal form is worked out from the text
    // alone, without following links.
    return error ? path : absolute.lexically_normal().string();
}

std::string WriteOutgoingPieces(const LeaguePacket& packet, const FilePiece* pieces, size_t count) {
    char name[96];
    // Address and serial are in hex: 2:280/464.0 with serial 1000 gives 2-118-1d0-0-3e8 and the
    // extension. The addressee's folder below is in decimal.
    std::snprintf(name, sizeof name, "%x-%x-%x-%x-%llx%s", packet.from.zone, packet.from.net,
                  packet.from.node, packet.from.point,
                  static_cast<unsigned long long>(packet.serial),
                  packet.kind == PacketKind::kScores ? kScoresExtension : kStandingsExtension);
    // One packet per addressee and serial: the standings go to several.
    std::string stem = packet.kind == PacketKind::kStandings
                           ? "to-" + std::to_string(packet.to.net) + "-" +
                                 std::to_string(packet.to.node) + "-" +
                                 std::to_string(packet.to.point) + "/"
                           : "";
    std::error_code error;
    fs::create_directories(LeaguePath("out/" + stem), error);
    std::string path = LeaguePath("out/" + stem + name);
    // A file already there is left as it is and counts as a failure, since it may still be waiting
    // to be sent.
    if (FileExists(path.c_str()) || !FileReplacePieces(path.c_str(), pieces, count)) return "";
    return AbsolutePath(path);
}

std::string WriteOutgoing(const LeaguePacket& packet) {
    std::string text = PacketText(packet);
    FilePiece whole{text.data(), text.size()};
    return WriteOutgoingPieces(packet, &whole, 1);
}

std::string WriteOutgoing(const LeaguePacket& packet, const OutgoingText& text) {
    // The pieces only point at the text, in the order they stand in the file, so `text` must live
    // until the write is done.
    const FilePiece pieces[] = {{text.head->data(), text.head->size()},
                                {text.to.data(), text.to.size()},
                                {text.rest->data(), text.rest->size()},
                                {text.crc.data(), text.crc.size()}};
    return WriteOutgoingPieces(packet, pieces, 4);
}

std::vector<std::string> PacketsIn(const std::string& folder, const char* extension) {
    std::vector<std::string> found;
    std::error_code error;
    if (folder.empty()) return found;
    // A folder that is missing or cannot be opened gives an empty list, not an exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        size_t at = name.rfind(extension);
        // A name that is nothing but the extension is no packet.
        if (at == std::string::npos || at == 0) continue;
        std::string after = name.substr(at + std::strlen(extension));
        // After the extension ".1" or ".27" passes; a lone "." or ".1a" does not.
        bool numbered = after.size() > 1 && after[0] == '.' &&
                        after.find_first_not_of("0123456789", 1) == std::string::npos;
        if (!after.empty() && !numbered) continue;
        std::error_code statError;
        // The status is that of the link itself, so a link that points nowhere is listed too and
        // can be moved aside.
        fs::file_status status = entry.symlink_status(statError);
        if (fs::is_regular_file(status) || fs::is_symlink(status))
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool MoveFile(const std::string& path, const std::string& target, std::string* error) {
    if (FileMove(path.c_str(), target.c_str())) return true;
    // errno is read straight after the failed move, before another call can change it.
    if (error != nullptr) *error = std::strerror(errno);
    return false;
}

bool MoveAside(const std::string& path, const char* aside, const std::string& why) {
    std::error_code error;
    fs::create_directories(LeaguePath(aside), error);
    std::string name = fs::path(path).filename().string();
    std::string target = LeaguePath(std::string(aside) + "/" + name);
    // Tries the plain name, then .1, .2 and so on. PacketsIn accepts that ending, so packets set
    // aside for later are found again. A dangling link also counts as a taken name.
    for (int n = 1; fs::exists(fs::symlink_status(target, error)) && n < 10000; n++)
        target = LeaguePath(std::string(aside) + "/" + name + "." + std::to_string(n));
    std::string reason;
    bool moved = MoveFile(path, target, &reason);
    LeagueLog(path + ": " + why +
              (moved ? "; moved to " + target : "; could not be moved (" + reason + ")"));
    return moved;
}

namespace {

// A packet file's bytes read as given (never through a link, never past
// kLargestPacket) and handed to `parse`.
bool ReadPacketBytes(const std::string& path, std::string* error,
                     const std::function<bool(std::string_view)>& parse) {
    long length = 0;
    char* data = FileReadRegular(path.c_str(), kLargestPacket, &length);
    // A negative length is how the reader tells a file over the limit from one it could not read.
    if (data == nullptr) {
        *error = length < 0 ? "larger than a packet may be" : "not a regular file to be read";
        return false;
    }
    bool ok = parse(std::string_view(data, static_cast<size_t>(length)));
    // The bytes go away here, so `parse` must not keep a view into them.
    delete[] data;
    return ok;
}

}  // namespace

bool ReadPacketFile(const std::string& path, LeaguePacket* packet, std::string* error,
                    const PacketHeadCheck& check) {
    return ReadPacketBytes(path, error, [&](std::string_view text) {
        return ParsePacket(text, packet, error, check);
    });
}

// Loads the whole file as ReadPacketFile does, but parses only the head, which is enough for
// comparing serials.
bool ReadPacketHeadFile(const std::string& path, LeaguePacket* packet, std::string* error) {
    return ReadPacketBytes(
        path, error, [&](std::string_view text) { return ParsePacketHead(text, packet, error); });
}

void PreviousMonth(int* year, int* month) {
    // January wraps: (2024, 1) becomes (2023, 12), while (2024, 5) becomes (2024, 4).
    if (--*month == 0) {
        *month = 12;
        --*year;
    }
}

int RunLeagueJob(int (*job)(const LeagueConfig& config), bool hubOnly) {
    if (!LockFileByte(kLockLeague)) {
        LeagueLog(std::string("Gibb.LCK cannot be locked (") + std::strerror(FileLockError()) +
                  "): nothing done");
        return 1;
    }
    LeagueConfig config;
    std::string error;
    // Stays 1 unless the job itself is reached and gives its own status.
    int status = 1;
    if (!LoadLeagueConfig(&config, &error))  // no league here, perhaps: no league/ made
        std::fprintf(stderr, "gb53setup: %s\n", EscapedControls(error).c_str());
    else if (hubOnly && !IsHub(config))
        LeagueLog("this board is not the league's hub (" + AddressText(config.hub) +
                  "): nothing done");
    else if (!MakeLeagueFolders())
        LeagueLog(std::string("the folder ") + kLeagueFolder + " cannot be made (" +
                  std::strerror(errno) + "): nothing done");
    else if (StartSeason(config))
        status = job(config);
    // Every path after the lock was taken comes through here, so a refused or failed job gives it
    // back too.
    UnlockFileByte(kLockLeague);
    return status;
}
