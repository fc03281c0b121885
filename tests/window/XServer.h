#pragma once
// A fresh Xvfb on a display number it picks itself, for the tests that play in a real window.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace window_testing {

class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    ~XServer() { Stop(); }

    /// Starts the server; false with `why` set when it cannot. What the server says goes to
    /// `log` (appended) when one is given.
    bool Start(std::string& why, const std::string& log = "") {
        int fds[2];
        if (pipe(fds) != 0) return why = "no pipe", false;
        mPid = fork();
        if (mPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test that started it
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int out = log.empty() ? open("/dev/null", O_WRONLY)
                                        : open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            dup2(out, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its number and then a newline, and dies if the pipe is closed in
        // between: read up to the newline.
        std::string number;
        char c = 0;
        while (mPid > 0 && number.size() < 16) {
            const ssize_t n = read(fds[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (c != '\n' || number.empty())
            return why = "Xvfb could not start (scripts/install-deps installs it)", false;
        mDisplay = ":" + number;
        return true;
    }
    void Stop() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
    }
    const std::string& Display() const { return mDisplay; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

}  // namespace window_testing
