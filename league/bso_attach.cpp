// BSO attaches: the flow list of the flavour, under the node's .bsy.
#include "league/bso_attach.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

// Queues a file for a destination by adding a line to that destination's flow list on disk.
// AttachFile turns the address into a folder and a stem, makes the folder, takes the busy file
// through TakeBusy, appends the line and deletes the busy file again. The folder has to come
// first, because the busy file lies in it, and the list is written only between taking and
// deleting that file.
std::string Hex(int value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

const char* FlowExtension(const std::string& flavour) {
    if (flavour == "crash") return ".clo";
    if (flavour == "hold") return ".hlo";
    if (flavour == "direct") return ".dlo";
    return ".flo";
}

// The pid written in a busy file; 0 when there is none to read.
long BusyOwner(const std::string& path) {
    long length = 0;
    char* text = FileReadRegular(path.c_str(), 256, &length);
    if (text == nullptr) return 0;
    text[length] = '\0';
    // strtol gives 0 for text without a leading number, so a busy file that is still empty, its
    // maker not having written the pid yet, counts as having no known owner.
    long pid = std::strtol(text, nullptr, 10);
    delete[] text;
    return pid;
}

// Takes the busy file: true once it is ours.
bool TakeBusy(const std::string& path, int waitSeconds, std::string* error) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    for (;;) {
        int handle = FileCreateNew(path.c_str());
        if (handle >= 0) {
            std::string pid = std::to_string(static_cast<long>(getpid())) + "\n";
            FileWrite(handle, pid.data(), pid.size());
            FileClose(handle);
            return true;
        }
        // Only a file that exists already is worth waiting for; another cause, such as a folder
        // that could not be made, fails at once.
        if (errno != EEXIST) {
            *error = path + ": " + std::strerror(errno);
            return false;
        }
        long owner = BusyOwner(path);
        // An unknown owner (0) is not taken for a dead one: the file stays and the loop waits.
        if (owner > 0 && !ProcessRunning(owner)) {
            // Left by a process that was killed: it would block the link.
            std::fprintf(stderr, "gb53setup: %s: removed, its process %ld is gone\n",
                         EscapedControls(path).c_str(), owner);
            FileDelete(path.c_str());
            continue;
        }
        // Tested after the try, so a wait of 0 seconds still tries once.
        if (std::chrono::steady_clock::now() >= until) {
            *error = path + ": the link is busy (process " + std::to_string(owner) + ")";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

}  // namespace

std::string OutboundStem(const FtnAddress& to) {
    return to.point != 0 ? "0000" + Hex(to.point, 4) : Hex(to.net, 4) + Hex(to.node, 4);
}

std::string OutboundFolder(const std::string& root, int defaultZone, const FtnAddress& to) {
    std::string folder = root;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Appended piece by piece (GCC 12 warns falsely on "." + a temporary).
    if (to.zone != defaultZone) folder.append(".").append(Hex(to.zone, 3));
    // With root /out, default zone 1 and a destination of zone 2, net 229, node 426, point 3 this
    // gives /out.002/00e501aa.pnt. The point is passed as 0 to get the node's stem.
    if (to.point != 0)
        folder.append("/").append(OutboundStem({to.zone, to.net, to.node, 0})).append(".pnt");
    return folder;
}

bool AttachFile(const LeagueConfig& config, const FtnAddress& to, const std::string& file,
                std::string* error, int waitSeconds) {
    int zone = config.outboundZone != 0 ? config.outboundZone : config.address.zone;
    std::string folder = OutboundFolder(config.outbound, zone, to);
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    std::string stem = folder + "/" + OutboundStem(to);
    std::string busy = stem + ".bsy";
    if (!TakeBusy(busy, waitSeconds, error)) return false;
    std::string list = stem + FlowExtension(config.flavour);
    std::string line = "^" + file + "\n";
    bool written = FileAppendDurably(list.c_str(), line.data(), line.size());
    // errno is read before FileDelete below can change it.
    if (!written) *error = list + ": cannot be written (" + std::strerror(errno) + ")";
    FileDelete(busy.c_str());
    return written;
}
