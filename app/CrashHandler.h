#pragma once

#include <string>

namespace app {

/// Makes a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) explain itself: the handler
/// writes the signal and a stack trace to standard error and to the crash report file, if one
/// is set, then the program dies of that signal as it would have. Where a sanitizer reports
/// memory faults itself, only SIGABRT is taken. Calling it again changes nothing.
void InstallCrashHandler();

/// While alive, crash reports are appended to a file too (the log file of the run).
class CrashReportFile {
public:
    /// Opens `path` for appending; Open() tells whether that worked.
    explicit CrashReportFile(const std::string& path);
    /// Reports go to standard error only again.
    ~CrashReportFile();
    CrashReportFile(const CrashReportFile&) = delete;
    CrashReportFile& operator=(const CrashReportFile&) = delete;
    /// Whether reports reach the file.
    bool Open() const { return mFd >= 0; }

private:
    int mFd = -1;
};

/// The ways a developer can make the program crash on purpose, to see the report.
enum class CrashKind { Abort, Segfault, DoubleFree };

/// Crashes the program in that way; does not return.
[[noreturn]] void CrashOnPurpose(CrashKind kind);

}  // namespace app
