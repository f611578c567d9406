#pragma once
// A private Xvfb server for the display tests, on a free display number it picks itself.

#include "tests/support/HangLimit.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class XvfbServer {
public:
    XvfbServer() {
        if (access("/usr/bin/Xvfb", X_OK) != 0) return;
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The server picks a free display (parallel test runs do not meet) and writes its
            // number on this descriptor once it takes connections.
            const int fd = dup(ready[1]);
            const std::string fdText = std::to_string(fd);
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
                  "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        if (pid_ > 0) ReadDisplayNumber(ready[0]);
        close(ready[0]);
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
    // Waits for the server to say it is ready, however long a loaded machine makes that; the end
    // of the pipe means the server ended without starting.
    void ReadDisplayNumber(int fd) {
        std::string number;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, qv::test::HangLimitMs()) <= 0) return;
            char c;
            if (read(fd, &c, 1) != 1) return;
            if (c == '\n') break;
            number += c;
        }
        if (number.empty()) return;
        name_ = ":" + number;
        ready_ = true;
    }

    pid_t pid_ = -1;
    std::string name_;
    bool ready_ = false;
};
