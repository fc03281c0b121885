#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The three levels of the engine log.
enum class LogLevel { Info, Warning, Error };

/// "info", "warning" or "error".
std::string_view LogLevelName(LogLevel level);

/// `text` with what a terminal or a log reader would act on made visible: a newline as `\n`, a
/// tab as `\t`, every other control character (C0, DEL, C1) and every byte that is not part of
/// valid UTF-8 as `\xNN`. Other UTF-8 text ("Äpply") is unchanged. Outside text (file names, keys,
/// addresses) so never starts a line of its own or reaches the terminal as a command.
std::string EscapeControls(std::string_view text);
/// Whether EscapeControls would change `text`.
bool HoldsControls(std::string_view text);

/// One line of the engine log.
struct LogEntry {
    /// How serious the line is.
    LogLevel level = LogLevel::Info;
    /// The line's text, without the level.
    std::string text;
};

/// Receives every log entry written while it is attached.
class LogSink {
public:
    virtual ~LogSink() = default;
    /// Called once per entry, in the order the entries were written.
    virtual void Write(const LogEntry& entry) = 0;
};

/// Writes "level: text" lines to a stdio stream (standard output by default).
class ConsoleSink final : public LogSink {
public:
    /// Writes to `stream`, which must stay open while the sink is attached.
    explicit ConsoleSink(std::FILE* stream = stdout) : mStream(stream) {}
    /// Writes one "level: text" line and flushes it.
    void Write(const LogEntry& entry) override;

private:
    std::FILE* mStream;
};

/// Appends "level: text" lines to a file; flushed after every entry so a crash keeps the log.
/// Only a regular file (made or truncated), a terminal, /dev/null or /dev/full is written: a
/// pipe would hold the run until something read it, and a disk or memory device would be
/// written over.
class FileSink final : public LogSink {
public:
    /// Opens (truncates) the file; IsOpen() tells whether that worked, OpenError() why not.
    explicit FileSink(const std::string& path);
    /// Closes the file.
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    /// Whether the file could be opened; a sink that could not drops every entry.
    bool IsOpen() const { return mFile != nullptr; }
    /// Why the file could not be opened; empty when it was.
    const std::string& OpenError() const { return mOpenError; }
    /// Whether a line could not be written (a full disk); the first failure is reported on
    /// standard error, once.
    bool WriteFailed() const { return mWriteFailed; }
    /// Appends one "level: text" line and flushes it.
    void Write(const LogEntry& entry) override;

private:
    std::string mPath;
    std::string mOpenError;
    std::FILE* mFile = nullptr;
    bool mWriteFailed = false;
};

/// Keeps every entry in memory, for tests to read.
class CaptureSink final : public LogSink {
public:
    /// Keeps a copy of the entry.
    void Write(const LogEntry& entry) override { mEntries.push_back(entry); }
    /// Every entry kept since the sink was made or cleared, in order.
    const std::vector<LogEntry>& Entries() const { return mEntries; }
    /// The texts of the entries of one level, in order.
    std::vector<std::string> Texts(LogLevel level) const;
    /// The texts of all entries, in order.
    std::vector<std::string> Texts() const;
    /// Whether an entry with exactly this text and level was written.
    bool Contains(LogLevel level, std::string_view text) const;
    /// Forgets every entry kept so far.
    void Clear() { mEntries.clear(); }

private:
    std::vector<LogEntry> mEntries;
};

/// The one engine log. Sinks are attached for as long as the caller keeps them.
class Log {
public:
    /// Writes an info line to every attached sink.
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    /// Writes a warning line to every attached sink.
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    /// Writes an error line to every attached sink.
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    /// Writes a line to every attached sink, in the order they were attached; none: dropped.
    static void Write(LogLevel level, std::string_view text);

    /// Attaches a sink; it must stay alive until RemoveSink.
    static void AddSink(LogSink* sink);
    /// Detaches a sink; fine when it is not attached.
    static void RemoveSink(LogSink* sink);
};

/// Attaches a sink for the lifetime of this object.
class ScopedLogSink {
public:
    /// Attaches `sink`, which must outlive this object.
    explicit ScopedLogSink(LogSink& sink) : mSink(&sink) { Log::AddSink(mSink); }
    /// Detaches the sink.
    ~ScopedLogSink() { Log::RemoveSink(mSink); }
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    LogSink* mSink;
};

}  // namespace engine
