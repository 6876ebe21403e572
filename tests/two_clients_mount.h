// Mounts tests/fuse/two_clients_fs over a backing folder: <mount>/a and
// <mount>/b are the folder as two machines' network clients see it.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace fixtures {

class TwoClientsMount {
  public:
    // Why the mount cannot be made here, or "" when it can.
    static std::string Unavailable() {
        if (access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse is missing: no FUSE mounts";
        if (access("/usr/bin/fusermount3", X_OK) != 0 && access("/bin/fusermount3", X_OK) != 0)
            return "fusermount3 is missing";
        return "";
    }
    // Mounts and waits until both views answer; false when it did not come up.
    bool Mount(const std::string& backing, const std::string& mountPoint,
               int attributeSeconds = 3) {
        mountPoint_ = mountPoint;
        struct stat before;
        if (stat(mountPoint.c_str(), &before) != 0) return false;
        std::string seconds = std::to_string(attributeSeconds);
        daemon_ = fork();
        if (daemon_ == 0) {
            execl(TWO_CLIENTS_FS_PATH, TWO_CLIENTS_FS_PATH, backing.c_str(), mountPoint.c_str(),
                  seconds.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 500; i++) {
            struct stat now;
            if (stat((mountPoint + "/a").c_str(), &now) == 0 && now.st_dev != before.st_dev)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void Unmount() {
        if (daemon_ <= 0) return;
        pid_t child = fork();
        if (child == 0) {
            execlp("fusermount3", "fusermount3", "-u", "-z", mountPoint_.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        waitpid(child, nullptr, 0);
        // The daemon ends once the kernel lets go; a stuck one is stopped.
        for (int i = 0; i < 300; i++) {
            if (waitpid(daemon_, nullptr, WNOHANG) == daemon_) {
                daemon_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(daemon_, SIGKILL);
        waitpid(daemon_, nullptr, 0);
        daemon_ = -1;
    }
    std::string View(char which) const {
        return mountPoint_ + "/" + which;
    }
    ~TwoClientsMount() {
        Unmount();
    }

  private:
    pid_t daemon_ = -1;
    std::string mountPoint_;
};

}  // namespace fixtures
