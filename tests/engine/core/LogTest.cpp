#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"

using namespace engine;

namespace {

// Writes a line of its own from inside its first Write, then detaches itself.
class Echo final : public LogSink {
public:
    void Write(const LogEntry& entry) override {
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
    EXPECT_EQ(echo.seen, (std::vector<std::string>{"first", "echo of first", "last"}));
    // The line written from inside a sink reaches every sink, and comes before the rest of the
    // outer line's sinks.
    EXPECT_EQ(capture.Texts(),
              (std::vector<std::string>{"echo of first", "first", "last", "after"}));
}

}  // namespace
