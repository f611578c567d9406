#pragma once
// A private Xvfb server for the display tests, on a display number of the test's own.

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class XvfbServer {
public:
    XvfbServer() {
        if (access("/usr/bin/Xvfb", X_OK) != 0) return;
        // A display number of our own, so parallel test runs do not meet.
        number_ = 90 + static_cast<int>(getpid() % 500);
        name_ = ":" + std::to_string(number_);
        pid_ = fork();
        if (pid_ == 0) {
            execl("/usr/bin/Xvfb", "Xvfb", name_.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(number_);
        for (int i = 0; i < 100 && pid_ > 0; ++i) {
            struct stat st;
            if (stat(socket.c_str(), &st) == 0) {
                usleep(100000);
                ready_ = true;
                return;
            }
            usleep(50000);
        }
    }
    ~XvfbServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Ready() const { return ready_; }
    const char* Name() const { return name_.c_str(); }

private:
    pid_t pid_ = -1;
    int number_ = 0;
    std::string name_;
    bool ready_ = false;
};
