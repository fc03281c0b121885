#include "engine/core/Log.h"

#include <algorithm>

#include "engine/core/Context.h"

namespace engine {

namespace {
// An engine's log reaches the sinks attached around it (the program's console, a test's
// capture) as well as its own, which go with it.
struct SinkList {
    std::vector<LogSink*> sinks;
    SinkList() = default;
    explicit SinkList(Context& context) {
        if (Context* outer = context.Outer()) sinks = outer->Get<SinkList>().sinks;
    }
};

std::vector<LogSink*>& Sinks() {
    return ContextState<SinkList>().sinks;
}

void WriteLine(std::FILE* stream, const LogEntry& entry) {
    const std::string_view level = LogLevelName(entry.level);
    std::fprintf(stream, "%.*s: %s\n", static_cast<int>(level.size()), level.data(),
                 entry.text.c_str());
    std::fflush(stream);
}
}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void ConsoleSink::Write(const LogEntry& entry) {
    WriteLine(mStream, entry);
}

FileSink::FileSink(const std::string& path) : mFile(std::fopen(path.c_str(), "w")) {}

FileSink::~FileSink() {
    if (mFile) std::fclose(mFile);
}

void FileSink::Write(const LogEntry& entry) {
    if (mFile) WriteLine(mFile, entry);
}

std::vector<std::string> CaptureSink::Texts(LogLevel level) const {
    std::vector<std::string> texts;
    for (const LogEntry& e : mEntries)
        if (e.level == level) texts.push_back(e.text);
    return texts;
}

std::vector<std::string> CaptureSink::Texts() const {
    std::vector<std::string> texts;
    for (const LogEntry& e : mEntries) texts.push_back(e.text);
    return texts;
}

bool CaptureSink::Contains(LogLevel level, std::string_view text) const {
    return std::any_of(mEntries.begin(), mEntries.end(),
                       [&](const LogEntry& e) { return e.level == level && e.text == text; });
}

void Log::Write(LogLevel level, std::string_view text) {
    const LogEntry entry{level, std::string(text)};
    // A sink may detach itself while writing, so the sinks are taken from a copy of the list.
    // The copy is kept between lines (a per-frame line would otherwise allocate every frame);
    // a line written from inside a sink gets a copy of its own.
    static std::vector<LogSink*> reused;
    static bool writing = false;
    if (writing) {
        const std::vector<LogSink*> sinks = Sinks();
        for (LogSink* sink : sinks) sink->Write(entry);
        return;
    }
    writing = true;
    reused.assign(Sinks().begin(), Sinks().end());
    for (LogSink* sink : reused) sink->Write(entry);
    writing = false;
}

void Log::AddSink(LogSink* sink) {
    Sinks().push_back(sink);
}

void Log::RemoveSink(LogSink* sink) {
    // A sink attached around an engine may go while the engine runs: no context keeps it.
    for (Context* c = &Context::Current(); c; c = c->Outer())
        if (SinkList* list = c->Find<SinkList>())
            list->sinks.erase(std::remove(list->sinks.begin(), list->sinks.end(), sink),
                              list->sinks.end());
}

}  // namespace engine
