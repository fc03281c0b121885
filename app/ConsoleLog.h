#pragma once

#include <cstdio>
#include <optional>

#include "engine/core/Log.h"

namespace app {

/// The console's view of the engine log. Lines below a level are left out; a run of identical
/// lines (same level and text) shows its first line at once and, when the run ends, one line
/// "level: last line repeated N more times"; warnings and errors go to a second stream when one
/// is given. A file sink beside it keeps every line.
class ConsoleLog final : public engine::LogSink {
public:
    /// `problems`, when not null, gets the warnings and errors, `out` everything else. Both must
    /// stay open while the sink lives.
    ConsoleLog(std::FILE* out, std::FILE* problems, engine::LogLevel minimum);
    /// Writes the count of a run still open.
    ~ConsoleLog() override;
    ConsoleLog(const ConsoleLog&) = delete;
    ConsoleLog& operator=(const ConsoleLog&) = delete;

    void Write(const engine::LogEntry& entry) override;
    /// Ends the current run of identical lines, writing its count if it repeated.
    void Flush();

private:
    void Emit(const engine::LogEntry& entry);

    std::FILE* mOut;
    std::FILE* mProblems;
    engine::LogLevel mMinimum;
    std::optional<engine::LogEntry> mLast;
    long mRepeats = 0;
};

}  // namespace app
