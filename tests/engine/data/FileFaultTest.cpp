#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/data/DataFiles.h"
#include "engine/data/PersistentStore.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

// Writes at most 3 bytes a call, then fails with ENOSPC: a disk filling up mid-file.
ssize_t ShortThenFull(int fd, const void* data, std::size_t size) {
    static int calls = 0;
    if (++calls % 2 == 0) {
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, size < 3 ? size : 3);
}
// Always writes just one byte: slow, but every byte arrives.
ssize_t OneByte(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size > 0 ? 1 : 0);
}
ssize_t IoError(int, const void*, std::size_t) {
    errno = EIO;
    return -1;
}
ssize_t Interrupted(int fd, const void* data, std::size_t size) {
    static bool interrupt = true;
    interrupt = !interrupt;
    if (!interrupt) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, data, size);
}
int FlushFull(int) {
    errno = ENOSPC;
    return -1;
}
int RenameDenied(const char*, const char*) {
    errno = EACCES;
    return -1;
}
int FlushIo(int) {
    errno = EIO;
    return -1;
}

std::vector<std::string> Temporaries(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp-") != std::string::npos)
            out.push_back(e.path().filename().string());
    return out;
}

TEST(FileFaults, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    struct Case {
        const char* what;
        FileCalls calls;
        bool written;  // the new content replaced the old
        const char* message;  // start of the failure's message, or of the warning
    };
    const FileCalls sys = CurrentFileCalls();
    const Case cases[] = {
        {"short writes, then the disk is full",
         {ShortThenFull, sys.fsync, sys.rename, sys.syncDirectory},
         false,
         "cannot write "},
        {"input/output error",
         {IoError, sys.fsync, sys.rename, sys.syncDirectory},
         false,
         "cannot write "},
        {"flush fails",
         {sys.write, FlushFull, sys.rename, sys.syncDirectory},
         false,
         "cannot flush "},
        {"rename refused",
         {sys.write, sys.fsync, RenameDenied, sys.syncDirectory},
         false,
         "cannot replace "},
        {"one byte a call", {OneByte, sys.fsync, sys.rename, sys.syncDirectory}, true, nullptr},
        {"interrupted calls",
         {Interrupted, sys.fsync, sys.rename, sys.syncDirectory},
         true,
         nullptr},
        {"folder flush fails",
         {sys.write, sys.fsync, sys.rename, FlushIo},
         true,
         "cannot flush the folder of "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        CaptureSink log;
        ScopedLogSink attach(log);
        const std::string path = dir.Write("SavedGame.json", "old content");
        Status status;
        {
            FileCallsOverride faults(c.calls);
            status = WriteFileAtomic(path, "new content, longer than the old one");
        }
        EXPECT_EQ(bool(status), c.written) << c.what;
        EXPECT_EQ(TempDir::Read(path),
                  c.written ? "new content, longer than the old one" : "old content")
            << c.what;
        EXPECT_TRUE(Temporaries(dir.Path()).empty()) << c.what;
        if (!c.written) {
            EXPECT_EQ(status.Error().rfind(c.message, 0), 0u) << c.what << ": " << status.Error();
        } else if (c.message) {
            ASSERT_EQ(log.Texts(LogLevel::Warning).size(), 1u) << c.what;
            EXPECT_EQ(log.Texts(LogLevel::Warning)[0].rfind(c.message, 0), 0u) << c.what;
        } else {
            EXPECT_TRUE(log.Entries().empty()) << c.what;
        }
    }
}

TEST(FileFaults, TheStoreKeepsItsFileWhenTheDiskIsFull) {
    TempDir dir;
    CaptureSink log;
    ScopedLogSink attach(log);
    DataFiles::SetDirectory(dir.Path());
    PersistentStore::SetInt("Bullets", 12);
    const std::string before = TempDir::Read(dir.PathOf("PersistentStore.json"));
    {
        const FileCalls sys = CurrentFileCalls();
        FileCallsOverride faults({sys.write, FlushFull, sys.rename, sys.syncDirectory});
        PersistentStore::SetInt("Bullets", 13);
    }
    ASSERT_EQ(log.Texts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(log.Texts(LogLevel::Error)[0].rfind("persistent store: cannot flush ", 0), 0u);
    EXPECT_EQ(TempDir::Read(dir.PathOf("PersistentStore.json")), before);
    PersistentStore::Reload();
    EXPECT_EQ(PersistentStore::GetInt("Bullets"), 12);
    DataFiles::SetDirectory(dir.PathOf("unused"));
}

TEST(FileFaults, TemporariesOfInterruptedWritesAreRemovedAtStart) {
    TempDir dir;
    dir.Write("SavedGame.json", "{}");
    for (const char* name : {"SavedGame.json.tmp-AbC123", "PersistentStore.json.tmp-x9Z0qq"})
        dir.Write(name, "torn");
    // Not what the atomic write makes: left alone.
    for (const char* name : {"notes.tmp-1", "SavedGame.json.tmp-toolong1", ".tmp-abcdef"})
        dir.Write(name, "kept");
    DataFiles::SetDirectory(dir.Path());
    EXPECT_EQ(DataFiles::Directory(), dir.Path());
    std::vector<std::string> left = Temporaries(dir.Path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".tmp-abcdef", "SavedGame.json.tmp-toolong1",
                                              "notes.tmp-1"}));
    EXPECT_EQ(TempDir::Read(dir.PathOf("SavedGame.json")), "{}");
    DataFiles::SetDirectory(dir.PathOf("unused"));
}

}  // namespace
