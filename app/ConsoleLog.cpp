/*
 * Filters log entries by level and folds repeats before printing them. Write compares an entry
 * with mLast, the last one shown, and either counts it or closes the run through Flush and prints
 * it through Emit.
 */
#include "app/ConsoleLog.h"

#include <string>

namespace app {

namespace {
void WriteLine(std::FILE* stream, const engine::LogEntry& entry) {
    const std::string_view level = engine::LogLevelName(entry.level);
    std::fprintf(stream, "%.*s: %s\n", static_cast<int>(level.size()), level.data(),
                 entry.text.c_str());
    std::fflush(stream);
}
}  // namespace

ConsoleLog::ConsoleLog(std::FILE* out, std::FILE* problems, engine::LogLevel minimum)
    : mOut(out), mProblems(problems), mMinimum(minimum) {}

ConsoleLog::~ConsoleLog() {
    Flush();
}

void ConsoleLog::Write(const engine::LogEntry& entry) {
    // Returns before the comparison, so a hidden entry between two identical lines does not split
    // their run.
    if (entry.level < mMinimum) return;
    if (mLast && mLast->level == entry.level && mLast->text == entry.text) {
        ++mRepeats;
        return;
    }
    Flush();
    mLast = entry;
    Emit(entry);
}

void ConsoleLog::Flush() {
    if (mLast && mRepeats > 0) {
        const std::string times =
            mRepeats == 1 ? "1 more time" : std::to_string(mRepeats) + " more times";
        // Five identical warnings give one line and then "4 more times", sent at their level to
        // the same stream.
        Emit({mLast->level, "last line repeated " + times});
    }
    mRepeats = 0;
    mLast.reset();
}

void ConsoleLog::Emit(const engine::LogEntry& entry) {
    // Every line is flushed as it is written, so the two streams joined (2>&1) keep the order.
    WriteLine(mProblems && entry.level != engine::LogLevel::Info ? mProblems : mOut, entry);
}

}  // namespace app
