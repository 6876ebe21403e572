// The working directory as the door's folder: the commands that write into
// it refuse a folder that holds no door configuration, so a command typed in
// the wrong folder makes no slot files or Gibb.LCK there.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "tools/setup_commands.h"

bool toldDoorFolder = false;

namespace {

// A configuration record of any version: its size and its header's words.
bool IsConfigRecord(const char* name) {
    struct stat info {};
    if (stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (info.st_size != static_cast<off_t>(kConfigSize) &&
        info.st_size != static_cast<off_t>(kConfig50Size))
        return false;
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return false;
    char head[20] = {};
    size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return got == sizeof head && std::memcmp(head, kConfigHeader, sizeof head) == 0;
}

}  // namespace

bool InDoorFolder(const char* command) {
    if (toldDoorFolder) return true;
    DIR* folder = opendir(".");
    bool found = false;
    if (folder != nullptr) {
        while (!found) {
            dirent* entry = readdir(folder);
            if (entry == nullptr) break;
            found = IsConfigRecord(entry->d_name);
        }
        closedir(folder);
    }
    if (found) return true;
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) std::strcpy(here, ".");
    std::fprintf(stderr,
                 "gb53setup: %s holds no door configuration: '%s' changes nothing here.\n"
                 "  Run it in the door's working directory (where 'gb53setup config create'\n"
                 "  made the configuration), or give --door-folder first if this is it.\n",
                 here, command);
    return false;
}
