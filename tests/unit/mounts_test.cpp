// The working folder's mount in a mountinfo table: the network mounts whose
// options keep locks or caching on one machine are found, others are not.
#include "platform/mounts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "tests/fixtures.h"

namespace {

// The strings are copies of the call's output buffers and stay empty when the call leaves those
// untouched.
struct Found {
    bool breaks = false;
    std::string option, type, mountPoint;
};

// Writes the table to a file in the current directory and asks about the folder there, so a test
// must first hold a TempDir, which is also what relative folders are resolved in.
Found Look(const std::string& folder, const std::string& table) {
    {
        // The inner block closes the stream, which flushes the table to disk before it is read
        // back.
        std::ofstream out("mountinfo");
        out << table;
    }
    // The buffers start as empty strings so they can be copied into Found even when no mount is
    // reported.
    char option[64] = "", type[32] = "", mountPoint[256] = "";
    Found found;
    found.breaks = FindLockBreakingMount(folder.c_str(), "mountinfo", option, sizeof option, type,
                                         sizeof type, mountPoint, sizeof mountPoint);
    found.option = option;
    found.type = type;
    found.mountPoint = mountPoint;
    return found;
}

// One mountinfo line: the mount point, its options, the type and the
// file system's own options.
std::string Line(const std::string& point, const std::string& type, const std::string& super,
                 const std::string& options = "rw,relatime") {
    // The lone dash ends the optional fields such as shared:1; the type, the source and the file
    // system's own options follow it. An option can therefore stand on either side of the dash,
    // and the two are passed separately.
    return "36 25 0:52 / " + point + " " + options + " shared:1 - " + type + " server:/export " +
           super + "\n";
}

TEST(Mounts, NetworkMountsThatBreakLocksOrCachingAreFound) {
    fixtures::TempDir dir;
    std::string here = dir.Path();
    std::string root = Line("/", "ext4", "rw,errors=remount-ro");
    struct Case {
        std::string type, super, options;
        const char* option;  // null: the mount is fine
    };
    // The same word counts or not by its value and its file system: local_lock=none is fine where
    // posix or flock is not, and nocto is found among the mount's options as well as the file
    // system's.
    const Case cases[] = {
        {"nfs4", "rw,vers=4.2,rsize=1048576,hard,proto=tcp,timeo=600,local_lock=none,addr=10.0.0.1",
         "rw,relatime", nullptr},
        {"nfs", "rw,vers=3,hard,nolock,proto=tcp,local_lock=all", "rw,relatime", "nolock"},
        {"nfs4", "rw,vers=4.1,hard,local_lock=posix,addr=10.0.0.1", "rw", "local_lock=posix"},
        {"nfs4", "rw,vers=4.2,hard,local_lock=flock", "rw", "local_lock=flock"},
        {"nfs4", "rw,vers=4.2,hard,local_lock=none", "rw,nocto", "nocto"},
        {"nfs4", "rw,vers=4.2,nocto,hard,local_lock=none", "rw", "nocto"},
        {"cifs", "rw,vers=3.1.1,cache=strict,nobrl,uid=0", "rw", "nobrl"},
        {"cifs", "rw,vers=3.1.1,cache=strict,uid=0", "rw", nullptr},
        {"smb3", "rw,nobrl", "rw", "nobrl"},
        {"ext4", "rw,nolock,nobrl", "rw", nullptr},  // no such meaning off the network
        {"fuse.sshfs", "rw,user_id=0", "rw,nosuid", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.super + " / " + c.options);
        // The harmless root line also holds the folder, so a hit shows that the deeper line was
        // chosen.
        Found found = Look(".", root + Line(here, c.type, c.super, c.options));
        EXPECT_EQ(found.breaks, c.option != nullptr);
        if (c.option == nullptr) continue;
        EXPECT_EQ(found.option, c.option);
        EXPECT_EQ(found.type, c.type);
        EXPECT_EQ(found.mountPoint, here);
    }
}

TEST(Mounts, TheFolderIsJudgedByTheMountItsFilesAreOn) {
    fixtures::TempDir dir;
    std::string here = dir.Path();
    ASSERT_EQ(mkdir("my share", 0755), 0);
    ASSERT_EQ(mkdir("my share/bbs", 0755), 0);
    ASSERT_EQ(mkdir("other", 0755), 0);
    // Blanks separate the table's fields, so one inside a path is written as octal 040; the
    // reported mount point must have it decoded again.
    std::string share = here + "/my\\040share";  // the table's escape for a blank
    std::string nolock = "rw,vers=3,nolock";
    // The deepest mount point that holds the folder, the last of equals.
    EXPECT_TRUE(Look("my share/bbs", Line("/", "ext4", "rw") + Line(share, "nfs", nolock)).breaks);
    Found found = Look("my share", Line(share, "nfs", nolock));
    EXPECT_EQ(found.mountPoint, here + "/my share");
    // The nolock of the root does not reach the folder, because the ext4 mount below it is the one
    // that holds the files.
    EXPECT_FALSE(Look("my share/bbs", Line("/", "nfs", nolock) + Line(share, "ext4", "rw")).breaks);
    EXPECT_FALSE(
        Look("my share", Line(share, "nfs", nolock) + Line(share, "nfs4", "rw,hard")).breaks)
        << "mounted over";
    EXPECT_TRUE(
        Look("my share", Line(share, "nfs4", "rw,hard") + Line(share, "nfs", nolock)).breaks);
    EXPECT_FALSE(Look("other", Line("/", "ext4", "rw") + Line(share, "nfs", nolock)).breaks)
        << "a folder beside the mount";
    // The text "/my" begins "/my share" but is no parent folder of it; a match has to end at a
    // path separator.
    EXPECT_FALSE(Look("my share", Line(here + "/my", "nfs", nolock)).breaks);

    // A table that cannot be opened counts as nothing found, and null buffers of size 0 are
    // accepted.
    EXPECT_FALSE(FindLockBreakingMount(".", "no-such-table", nullptr, 0, nullptr, 0, nullptr, 0));
    // The nolock root would hold any existing folder, so the false result comes from the folder
    // itself being missing.
    EXPECT_FALSE(Look("missing-folder", Line("/", "nfs", nolock)).breaks);
}

}  // namespace
