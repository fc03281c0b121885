// The program crashed on purpose: the signal and a stack trace that resolves to the program's
// own functions reach standard error and the log file, and the program still dies of the signal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/core/TempDir.h"

namespace {

using testing_support::TempDir;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct Crash {
    const char* kind;
    int signal;
    const char* name;
    bool underSanitizers;  // a sanitizer reports memory faults itself and exits instead
};

void PrintTo(const Crash& c, std::ostream* out) {
    *out << c.kind;
}

// Runs the program with its standard error in a file; returns the wait status.
int Spawn(const std::vector<std::string>& args, const std::string& errors) {
    const pid_t pid = fork();
    if (pid == 0) {
        ::dup2(::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        ::dup2(::open("/dev/null", O_WRONLY), STDOUT_FILENO);
        std::vector<char*> argv{const_cast<char*>(ROBOTRUCK_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::setenv("ROBOTRUCK_CONTENT", ROBOTRUCK_SOURCE_DIR "/content", 1);
        ::execv(ROBOTRUCK_PROGRAM, argv.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

class CrashReport : public ::testing::TestWithParam<Crash> {
protected:
    TempDir mDir;
};

// The functions the trace's frames in the program itself resolve to.
std::string ResolveOwnFrames(const std::string& report) {
    std::istringstream in(report);
    std::string offsets;
    const std::string own = std::string(ROBOTRUCK_PROGRAM) + "(+";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(own, 0) == 0) {
            // A return address points after its call, which may be past the calling function.
            const auto at = std::stoull(line.substr(own.size()), nullptr, 16);
            std::ostringstream hex;
            hex << " 0x" << std::hex << at - 1;
            offsets += hex.str();
        }
    if (offsets.empty()) return {};
    FILE* pipe = popen(("addr2line -Cfie " ROBOTRUCK_PROGRAM + offsets).c_str(), "r");
    if (!pipe) return {};
    std::string names;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) names += buffer;
    pclose(pipe);
    return names;
}

TEST_P(CrashReport, NamesTheSignalAndTheStackOnTheConsoleAndInTheLog) {
    const Crash& c = GetParam();
    if (kSanitized && !c.underSanitizers) GTEST_SKIP() << "the sanitizer reports this one";
    const std::string errors = mDir.PathOf("stderr"), log = mDir.PathOf("engine.log");
    const int status = Spawn({"--headless", "--developer", "--crash", c.kind, "--scene", "Demo",
                              "--log-file", log, "--data-dir", mDir.PathOf("data")},
                             errors);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status) << "\n"
                                     << TempDir::Read(errors);
    EXPECT_EQ(WTERMSIG(status), c.signal);

    const std::string head = "robotruck: fatal signal " + std::to_string(c.signal) + " (" + c.name;
    const std::string console = TempDir::Read(errors), file = TempDir::Read(log);
    for (const std::string* report : {&console, &file}) {
        SCOPED_TRACE(report == &console ? "standard error" : "log file");
        EXPECT_NE(report->find(head), std::string::npos) << *report;
        // The frames resolve: the report leads back to the code that crashed.
        const std::string names = ResolveOwnFrames(*report);
        EXPECT_NE(names.find("app::CrashOnPurpose"), std::string::npos) << *report << names;
        EXPECT_NE(names.find("app::RunProgram"), std::string::npos) << names;
    }
    // The report follows the log; what was logged before the crash is still there.
    const std::size_t before = file.find("info: robotruck: crashing on purpose");
    ASSERT_NE(before, std::string::npos) << file;
    EXPECT_NE(file.find("info: Random seed: 1"), std::string::npos);
    EXPECT_GT(file.find(head), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrashReport,
                         ::testing::Values(Crash{"abort", SIGABRT, "SIGABRT", true},
                                           Crash{"segfault", SIGSEGV, "SIGSEGV", false},
                                           Crash{"double-free", SIGABRT, "SIGABRT", false}),
                         [](const ::testing::TestParamInfo<Crash>& info) {
                             std::string name = info.param.kind;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST(CrashOption, IsADevelopersOnly) {
    TempDir dir;
    const std::string errors = dir.PathOf("stderr");
    const int status = Spawn({"--headless", "--crash", "abort"}, errors);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(TempDir::Read(errors).find("--crash is for developers: it needs --developer"),
              std::string::npos)
        << TempDir::Read(errors);
}

}  // namespace
