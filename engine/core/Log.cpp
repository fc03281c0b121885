#include "engine/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// Whether every line reached the stream.
bool WriteLine(std::FILE* stream, const LogEntry& entry) {
    const std::string_view level = LogLevelName(entry.level);
    const bool written = std::fprintf(stream, "%.*s: %s\n", static_cast<int>(level.size()),
                                      level.data(), entry.text.c_str()) >= 0;
    return std::fflush(stream) == 0 && written;
}

// A regular file, or a character device that writing harms nowhere: the null devices (1:3
// /dev/null, 1:7 /dev/full) and terminals (4, 5 and the pseudo-terminals' 136 to 143). The
// other character devices include memory and ports.
bool IsWritableLog(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return true;
    if (!S_ISCHR(info.st_mode)) return false;
    const unsigned kind = major(info.st_rdev), unit = minor(info.st_rdev);
    return (kind == 1 && (unit == 3 || unit == 7)) || kind == 4 || kind == 5 ||
           (kind >= 136 && kind <= 143);
}

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the printable UTF-8 character at `at`, or 0 when its first byte is to be
// escaped: a control, a C1 control, or a byte of no valid sequence (overlong forms, surrogates
// and values past U+10FFFF included).
std::size_t PrintableLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
    };
    const unsigned char c = byte(0);
    if (c < 0x80) return c >= 0x20 && c != 0x7F ? 1 : 0;
    if (c >= 0xC2 && c <= 0xDF)  // U+0080 to U+009F are the C1 controls
        return IsContinuation(byte(1)) && (c != 0xC2 || byte(1) >= 0xA0) ? 2 : 0;
    unsigned char low = 0x80, high = 0xBF;
    std::size_t length = 0;
    if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!IsContinuation(byte(i))) return 0;
    return length;
}
}  // namespace

bool HoldsControls(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = PrintableLength(text, i);
        if (n == 0) return true;
        i += n;
    }
    return false;
}

std::string EscapeControls(std::string_view text) {
    if (!HoldsControls(text)) return std::string(text);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = PrintableLength(text, i); n > 0) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i++]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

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

FileSink::FileSink(const std::string& path) : mPath(path) {
    // What is there is told before anything is opened (opening some devices does something)
    // and again on the open descriptor, which is what is written.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !IsWritableLog(info)) {
        mOpenError = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        return;
    }
    // Without O_NONBLOCK a pipe would hold the open until a reader came.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        mOpenError = errno == ENXIO ? "not a regular file" : std::strerror(errno);
        return;
    }
    if (::fstat(fd, &info) != 0 || !IsWritableLog(info)) {
        mOpenError = "not a regular file";
        ::close(fd);
        return;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    mFile = ::fdopen(fd, "w");
    if (!mFile) {
        mOpenError = std::strerror(errno);
        ::close(fd);
    }
}

FileSink::~FileSink() {
    if (mFile) std::fclose(mFile);
}

void FileSink::Write(const LogEntry& entry) {
    if (!mFile || WriteLine(mFile, entry) || mWriteFailed) return;
    // Not a log line: it would come back here.
    mWriteFailed = true;
    std::fprintf(stderr, "robotruck: cannot write the log file %s: %s\n",
                 EscapeControls(mPath).c_str(), std::strerror(errno));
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
    // Lines repeat outside text (addresses, file names, keys): none may forge a line or reach
    // the terminal as a command.
    const LogEntry entry{level, EscapeControls(text)};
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
