/*
 * Checks the log from its callers' side: lines written through Log reach the attached sinks in
 * order and already escaped, while FileSink turns down paths such as pipes and folders and reports
 * a failed write. CaptureSink records what arrives and ScopedLogSink attaches it for one test's
 * scope. The sink list is shared by the whole process, so a sink added by hand, like Echo, has to
 * be removed before it is destroyed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;

namespace {

// Writes a line of its own from inside its first Write, then detaches itself.
class Echo final : public LogSink {
public:
    void Write(const LogEntry& entry) override {
        // Recorded before the nested call, which then sees a size of 2 and does not echo again;
        // otherwise the recursion would have no end.
        seen.push_back(entry.text);
        if (seen.size() == 1) Log::Info("echo of " + entry.text);
        if (entry.text == "last") Log::RemoveSink(this);
    }
    std::vector<std::string> seen;
};

TEST(Log, SinksMayWriteAndDetachWhileALineIsWritten) {
    CaptureSink capture;
    Echo echo;
    Log::AddSink(&echo);
    ScopedLogSink attach(capture);
    Log::Info("first");
    Log::Warning("last");
    Log::Info("after");
    // "after" is missing because Echo removed itself while "last" was still being handed round.
    EXPECT_EQ(echo.seen, (std::vector<std::string>{"first", "echo of first", "last"}));
    // The line written from inside a sink reaches every sink, and comes before the rest of the
    // outer line's sinks.
    EXPECT_EQ(capture.Texts(),
              (std::vector<std::string>{"echo of first", "first", "last", "after"}));
}

TEST(Log, ControlCharactersAreEscapedAndUtf8IsKept) {
    struct Case {
        std::string text, escaped;
    };
    // The literal with \x9b is split since a hex escape would swallow the 31 that follows, and the
    // text with a NUL is given its length of 7 since a plain literal would end at the NUL.
    const Case cases[] = {
        {"https://x.example/\nerror: forged", "https://x.example/\\nerror: forged"},
        {"tab\there", "tab\\there"},
        {"\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {std::string("nul\0cr\r", 7), "nul\\x00cr\\x0d"},
        {"del\x7f", "del\\x7f"},
        {"\xc2\x9b"
         "31m C1",
         "\\xc2\\x9b"
         "31m C1"},
        {"\xff lone \x80", "\\xff lone \\x80"},
        {"overlong \xc0\xaf, surrogate \xed\xa0\x80",
         "overlong \\xc0\\xaf, surrogate \\xed\\xa0\\x80"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"Äpply ½ € 𝄞 \xc2\xa0", "Äpply ½ € 𝄞 \xc2\xa0"},
        {"a \\n stays", "a \\n stays"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(EscapeControls(c.text), c.escaped);
        // Bytes that are not valid UTF-8 count as controls too, so the two functions must agree on
        // each case.
        EXPECT_EQ(HoldsControls(c.text), c.text != c.escaped);
    }
}

// Every sink gets the escaped line, whoever wrote it: no caller can forget.
TEST(Log, EveryLineReachesTheSinksEscaped) {
    CaptureSink capture;
    ScopedLogSink attach(capture);
    Log::Error("cannot open /tmp/a\nerror: forged\x1b[0m");
    EXPECT_EQ(capture.Texts(),
              std::vector<std::string>{"cannot open /tmp/a\\nerror: forged\\x1b[0m"});
}

class LogFile : public ::testing::Test {
protected:
    testing_support::TempDir mDir;
};

TEST_F(LogFile, OnlyFilesTerminalsAndNullDevicesAreWritten) {
    const std::string pipe = mDir.PathOf("pipe");
    // Nothing reads from this pipe, so a blocking open for writing would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directories(mDir.PathOf("folder"));
    struct Case {
        std::string path;
        std::string error;  // empty: opened
    };
    const Case cases[] = {
        {pipe, "not a regular file"},
        {mDir.PathOf("folder"), "Is a directory"},
        {mDir.PathOf("missing/run.log"), "No such file or directory"},
        {"/dev/zero", "not a regular file"},
        {"/dev/null", ""},
        {mDir.PathOf("run.log"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileSink sink(c.path);
        EXPECT_EQ(sink.IsOpen(), c.error.empty());
        EXPECT_EQ(sink.OpenError(), c.error);
        // A sink that never opened drops the line, and that does not count as a failed write.
        sink.Write({LogLevel::Info, "line"});
        EXPECT_FALSE(sink.WriteFailed());
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_EQ(testing_support::TempDir::Read(mDir.PathOf("run.log")), "info: line\n");
}

TEST_F(LogFile, AWriteErrorIsReportedOnceOnStandardError) {
    // On Linux /dev/full opens normally and fails writes with ENOSPC, so the error comes from the
    // write and not from the open.
    FileSink sink("/dev/full");
    ASSERT_TRUE(sink.IsOpen()) << sink.OpenError();
    ::testing::internal::CaptureStderr();
    sink.Write({LogLevel::Info, "first"});
    sink.Write({LogLevel::Error, "second"});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(sink.WriteFailed());
    EXPECT_EQ(err, "robotruck: cannot write the log file /dev/full: No space left on device\n");
}

}  // namespace
