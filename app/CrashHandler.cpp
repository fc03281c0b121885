#include "app/CrashHandler.h"

#ifndef __EMSCRIPTEN__
#include <execinfo.h>
#endif
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

#if defined(__EMSCRIPTEN__)
#elif defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerReportsFaults = true;
#else
constexpr bool kSanitizerReportsFaults = false;
#endif

// A signal handler can reach nothing but statics, so the crash handler keeps its few here: the
// report file's descriptor, whether it is installed, the program's path for the hint, and the
// stack it runs on when the main stack has overflowed. No other state of a run is static.
constinit std::atomic<int> gReportFd{-1};
#ifndef __EMSCRIPTEN__
constinit bool gInstalled = false;
constinit char gProgram[512] = {};
constinit char* gAltStack = nullptr;

// Only write(2) and fixed buffers: no stdio, no allocation, nothing that takes a lock.
class Line {
public:
    Line& operator<<(const char* text) {
        while (*text && mLength < sizeof mText) mText[mLength++] = *text++;
        return *this;
    }
    Line& operator<<(unsigned long number) {
        char digits[24];
        int n = 0;
        do digits[n++] = static_cast<char>('0' + number % 10);
        while ((number /= 10) != 0);
        while (n > 0 && mLength < sizeof mText) mText[mLength++] = digits[--n];
        return *this;
    }
    Line& Hex(std::uintptr_t value) {
        *this << "0x";
        char digits[2 * sizeof value];
        int n = 0;
        do digits[n++] = "0123456789abcdef"[value & 0xf];
        while ((value >>= 4) != 0);
        while (n > 0 && mLength < sizeof mText) mText[mLength++] = digits[--n];
        return *this;
    }
    void WriteTo(int fd) const {
        std::size_t done = 0;
        while (fd >= 0 && done < mLength) {
            const ssize_t n = ::write(fd, mText + done, mLength - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break;
        }
    }

private:
    char mText[768];
    std::size_t mLength = 0;
};

const char* Describe(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV, segmentation fault";
        case SIGBUS:
            return "SIGBUS, bus error";
        case SIGILL:
            return "SIGILL, illegal instruction";
        case SIGFPE:
            return "SIGFPE, arithmetic fault";
        case SIGABRT:
            return "SIGABRT, aborted";
        default:
            return "unexpected signal";
    }
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    const int file = gReportFd.load();
    Line head;
    head << "robotruck: fatal signal " << static_cast<unsigned long>(signal) << " ("
         << Describe(signal) << ")";
    if (signal != SIGABRT && info)
        (head << " at address ").Hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
    head << "\nrobotruck: stack trace, innermost first (resolve each +0x offset, less one, with "
            "addr2line -Cfipe "
         << gProgram << "):\n";
    head.WriteTo(STDERR_FILENO);
    head.WriteTo(file);
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    if (file >= 0) ::backtrace_symbols_fd(frames, count, file);
    if (file >= 0) ::fsync(file);
    errno = savedErrno;
    // SA_RESETHAND has put the default action back: the signal raised here is delivered when the
    // handler returns, and the program dies of it as it would have without the report.
    ::raise(signal);
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
// The browser has no signals to catch: a fault aborts the program and the page says so.
void InstallCrashHandler() {}
#else
void InstallCrashHandler() {
    if (gInstalled) return;
    gInstalled = true;
    const ssize_t n = ::readlink("/proc/self/exe", gProgram, sizeof gProgram - 1);
    if (n <= 0) std::strcpy(gProgram, "robotruck");
    // The first backtrace loads the unwinder, which allocates: done here, not in the handler.
    void* warm[1];
    ::backtrace(warm, 1);
    int flags = SA_SIGINFO | SA_RESETHAND;
    if (!kSanitizerReportsFaults) {
        // A stack overflow leaves no room on the stack itself for the handler.
        const std::size_t size = std::max<std::size_t>(64 * 1024, SIGSTKSZ);
        gAltStack = new char[size];
        stack_t stack{};
        stack.ss_sp = gAltStack;
        stack.ss_size = size;
        if (::sigaltstack(&stack, nullptr) == 0) flags |= SA_ONSTACK;
    }
    struct sigaction action {};
    action.sa_sigaction = &OnFatalSignal;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        if (signal == SIGABRT || !kSanitizerReportsFaults) ::sigaction(signal, &action, nullptr);
}
#endif

CrashReportFile::CrashReportFile(const std::string& path)
    : mFd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)) {
    if (mFd >= 0) gReportFd.store(mFd);
}

CrashReportFile::~CrashReportFile() {
    if (mFd < 0) return;
    int expected = mFd;
    gReportFd.compare_exchange_strong(expected, -1);
    ::close(mFd);
}

void CrashOnPurpose(CrashKind kind) {
    switch (kind) {
        case CrashKind::Abort:
            std::abort();
        case CrashKind::Segfault: {
            // Read through volatile, so the compiler cannot see the null and drop the store.
            int* volatile nowhere = nullptr;
            *static_cast<volatile int*>(nowhere) = 1;
            break;
        }
        case CrashKind::DoubleFree: {
            void* volatile block = std::malloc(48);
            std::free(block);
            std::free(block);
            break;
        }
    }
    std::abort();  // a fault that did not fault still ends here
}

}  // namespace app
