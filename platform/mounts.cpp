// The working folder's mount, found in a mountinfo table, and the options
// that make its locks or its caching local to one machine.
#include "platform/mounts.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kLineMax = 8192;

// Undoes the table's octal escapes (\040 for a blank) in place.
void Unescape(char* text) {
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (in[0] == '\\' && in[1] >= '0' && in[1] <= '3' && in[2] >= '0' && in[2] <= '7' &&
            in[3] >= '0' && in[3] <= '7') {
            *out++ = static_cast<char>((in[1] - '0') * 64 + (in[2] - '0') * 8 + (in[3] - '0'));
            in += 3;
        } else {
            *out++ = *in;
        }
    }
    *out = '\0';
}

// Whether `mountPoint` is `path` or one of its folders.
bool Contains(const char* mountPoint, const char* path) {
    size_t length = std::strlen(mountPoint);
    if (length == 1 && mountPoint[0] == '/') return path[0] == '/';
    return std::strncmp(mountPoint, path, length) == 0 &&
           (path[length] == '\0' || path[length] == '/');
}

// The first option of the comma-separated `options` that breaks locks or
// caching for a file system of `type`; null when none does.
const char* BreakingOption(const char* type, char* options, char* found, size_t size) {
    bool nfs = std::strcmp(type, "nfs") == 0 || std::strcmp(type, "nfs4") == 0;
    bool cifs = std::strcmp(type, "cifs") == 0 || std::strcmp(type, "smb3") == 0;
    if (!nfs && !cifs) return nullptr;
    char* save = nullptr;
    for (char* option = strtok_r(options, ",", &save); option;
         option = strtok_r(nullptr, ",", &save)) {
        bool breaks = nfs ? std::strcmp(option, "nolock") == 0 ||
                                std::strcmp(option, "nocto") == 0 ||
                                (std::strncmp(option, "local_lock=", 11) == 0 &&
                                 std::strcmp(option + 11, "none") != 0)
                          : std::strcmp(option, "nobrl") == 0;
        if (breaks) {
            std::snprintf(found, size, "%s", option);
            return found;
        }
    }
    return nullptr;
}

}  // namespace

bool FindLockBreakingMount(const char* folder, const char* table, char* option, size_t optionSize,
                           char* type, size_t typeSize, char* mountPoint, size_t mountSize) {
    char path[4096];
    if (realpath(folder, path) == nullptr) return false;
    FILE* file = std::fopen(table, "re");
    if (file == nullptr) return false;
    // The last mount on the longest mount point that holds the folder: the
    // one its files are on.
    static char line[kLineMax];
    static char best[kLineMax];
    size_t bestLength = 0;
    bool any = false;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        char point[kLineMax];
        if (std::sscanf(line, "%*s %*s %*s %*s %8191s", point) != 1) continue;
        Unescape(point);
        size_t length = std::strlen(point);
        if (!Contains(point, path) || (any && length < bestLength)) continue;
        std::memcpy(best, line, sizeof best);
        bestLength = length;
        any = true;
    }
    std::fclose(file);
    if (!any) return false;
    // id parent dev root point options [optional...] - type source super-options
    char point[kLineMax];
    char mountOptions[kLineMax];
    if (std::sscanf(best, "%*s %*s %*s %*s %8191s %8191s", point, mountOptions) != 2) return false;
    const char* dash = std::strstr(best, " - ");
    char fsType[256];
    char source[kLineMax];
    char superOptions[kLineMax] = "";
    if (dash == nullptr ||
        std::sscanf(dash + 3, "%255s %8191s %8191s", fsType, source, superOptions) < 2)
        return false;
    Unescape(point);
    char found[256];
    if (BreakingOption(fsType, mountOptions, found, sizeof found) == nullptr &&
        BreakingOption(fsType, superOptions, found, sizeof found) == nullptr)
        return false;
    std::snprintf(option, optionSize, "%s", found);
    std::snprintf(type, typeSize, "%s", fsType);
    std::snprintf(mountPoint, mountSize, "%s", point);
    return true;
}
