/*
 * Makes file operations go wrong and checks that what was on disk survives. Some tests swap one
 * system call at a time through FileCallsOverride; others put real pipes, folders, links and
 * oversized files where a regular file is expected. WriteFileAtomic is tested directly and through
 * PersistentStore, which reports the failure in the log. The data directory is process-wide state,
 * so the tests that set it point it elsewhere before their TempDir is removed, and the store does
 * not carry their keys over.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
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
    // The counter is static because the replacement is a plain function with no object to keep
    // state in. Odd calls write and even calls fail: of "new content..." the first call puts "new"
    // into the temporary and the second reports a full disk.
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
    // Flipped before it is tested, so the first call fails with EINTR and the second writes; the
    // writer has to offer the same bytes again after each failure.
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

// Looks at the names in dir itself, not in its subfolders, and takes any name containing .tmp-
// whatever follows, so a file with an unusual ending is listed as well.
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
    // Taken before an override is in place, so these are the calls normally in effect, and each
    // case below replaces just one of the four.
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
    // A new folder and a new sink for each case keep a leftover file or message from counting
    // against the next one.
    for (const Case& c : cases) {
        TempDir dir;
        CaptureSink log;
        ScopedLogSink attach(log);
        const std::string path = dir.Write("SavedGame.json", "old content");
        Status status;
        {
            // The scope ends the override before the checks, so reading back and listing the
            // folder run with the usual calls.
            FileCallsOverride faults(c.calls);
            status = WriteFileAtomic(path, "new content, longer than the old one");
        }
        EXPECT_EQ(bool(status), c.written) << c.what;
        EXPECT_EQ(TempDir::Read(path),
                  c.written ? "new content, longer than the old one" : "old content")
            << c.what;
        EXPECT_TRUE(Temporaries(dir.Path()).empty()) << c.what;
        if (!c.written) {
            // rfind with position 0 matches only at the start, so this is a prefix test that
            // leaves the path and the system's reason open.
            EXPECT_EQ(status.Error().rfind(c.message, 0), 0u) << c.what << ": " << status.Error();
        } else if (c.message) {
            // The folder is flushed after the rename, so the new content is already in place and a
            // failure there can only warn.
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
        // Only the flush fails here: the data went into the temporary, but the rename must not
        // follow.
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
    dir.Write("navmesh/0123.navmesh", "mesh");
    // These have a file name, then .tmp- and six letters or digits. Two of them have no finished
    // file beside them and go all the same.
    for (const char* name : {"SavedGame.json.tmp-AbC123", "PersistentStore.json.tmp-x9Z0qq",
                             "navmesh/0123.navmesh.tmp-Qw3rTy", "navmesh/4567.navmesh.tmp-000000"})
        dir.Write(name, "torn");
    // Not what the atomic write makes: left alone.
    for (const char* name :
         {"notes.tmp-1", "SavedGame.json.tmp-toolong1", ".tmp-abcdef", "navmesh/.tmp-abcdef"})
        dir.Write(name, "kept");
    // Setting the directory does the sweep, in the folder itself and in navmesh. Of the names that
    // stay, notes.tmp-1 has one character after the dash, toolong1 makes eight, and .tmp-abcdef
    // has no file name in front.
    DataFiles::SetDirectory(dir.Path());
    EXPECT_EQ(DataFiles::Directory(), dir.Path());
    std::vector<std::string> left = Temporaries(dir.Path());
    // directory_iterator gives no fixed order, so the names are sorted; in byte order the dot
    // comes first, then capitals, then small letters.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".tmp-abcdef", "SavedGame.json.tmp-toolong1",
                                              "notes.tmp-1"}));
    EXPECT_EQ(Temporaries(dir.PathOf("navmesh")), std::vector<std::string>{".tmp-abcdef"});
    EXPECT_EQ(TempDir::Read(dir.PathOf("SavedGame.json")), "{}");
    EXPECT_EQ(TempDir::Read(dir.PathOf("navmesh/0123.navmesh")), "mesh");
    DataFiles::SetDirectory(dir.PathOf("unused"));
}

// A pipe, a device or a folder named as a file is refused at once: the open never waits for a
// writer and the read never runs on without end.
TEST(FileFaults, OnlyRegularFilesAreReadAndOnlyUpToTheirCap) {
    TempDir dir;
    const std::string pipe = dir.PathOf("pipe");
    // No process has this pipe open for writing, so a blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir.PathOf("folder");
    fs::create_directories(folder);
    const std::string ten = dir.Write("ten.txt", "0123456789");
    struct Case {
        std::string path;
        std::size_t cap;
        std::string error;  // empty: read in full
    };
    // The ten-byte file is tried with caps of 9 and 10 to hold both sides of the limit.
    const Case cases[] = {
        {pipe, kMaxTextFileBytes, "cannot read " + pipe + ": not a regular file"},
        {"/dev/null", kMaxTextFileBytes, "cannot read /dev/null: not a regular file"},
        {"/dev/zero", kMaxTextFileBytes, "cannot read /dev/zero: not a regular file"},
        {folder, kMaxTextFileBytes, "cannot read " + folder + ": Is a directory"},
        {ten, 9, "cannot read " + ten + ": larger than 9 bytes"},
        {ten, 10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " up to " + std::to_string(c.cap));
        const Result<std::string> read = ReadTextFile(c.path, c.cap);
        EXPECT_EQ(read.Error(), c.error);
        if (c.error.empty() && read) {
            EXPECT_EQ(read.Value(), "0123456789");
        }
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST(FileFaults, AWriteNeverPutsAFileInPlaceOfSomethingElse) {
    TempDir dir;
    const std::string pipe = dir.PathOf("pipe.json");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string target = dir.Write("target.json", "linked");
    const std::string link = dir.PathOf("link.json");
    // A rename over this path would turn the link into a plain file and leave the target behind
    // with the old text, so links are refused as well.
    fs::create_symlink(target, link);
    const std::string folder = dir.PathOf("folder.json");
    fs::create_directories(folder);
    struct Case {
        std::string path;
        fs::file_type type;  // what stays there
        std::string error;
    };
    const Case cases[] = {
        {pipe, fs::file_type::fifo, "cannot replace " + pipe + ": not a regular file"},
        {link, fs::file_type::symlink, "cannot replace " + link + ": a link, not a regular file"},
        {folder, fs::file_type::directory, "cannot replace " + folder + ": Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The check made ahead of time and the write itself must give the same answer, word for
        // word.
        EXPECT_EQ(CheckReplaceable(c.path).Error(), c.error);
        EXPECT_EQ(WriteFileAtomic(c.path, "new").Error(), c.error);
        // symlink_status looks at the entry itself; status would follow the link and report the
        // target's regular file.
        EXPECT_EQ(fs::symlink_status(c.path).type(), c.type);
    }
    EXPECT_EQ(TempDir::Read(target), "linked");
    EXPECT_TRUE(Temporaries(dir.Path()).empty());
    const std::string lost = dir.PathOf("missing/run.json");
    EXPECT_EQ(CheckReplaceable(lost).Error(), "cannot write " + lost + ": folder " +
                                                  dir.PathOf("missing") +
                                                  ": No such file or directory");
    EXPECT_TRUE(CheckReplaceable(target));
    EXPECT_TRUE(CheckReplaceable(dir.PathOf("new.json")));
}

// Its keys are unknown: the run keeps them in memory and the file stays as it is.
TEST(FileFaults, AStoreThatIsNoFileOrTooLargeIsHeldForTheRun) {
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a pipe" : "too large");
        TempDir dir;
        const std::string path = dir.PathOf("PersistentStore.json");
        // The JSON is valid and 9 bytes over the limit, 7 before the filler and 2 after it, so its
        // size alone is the reason to refuse it.
        if (pipe)
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else
            dir.Write("PersistentStore.json",
                      "{\"a\": \"" + std::string(kMaxSavedFileBytes, 'x') + "\"}");
        CaptureSink log;
        ScopedLogSink attach(log);
        // The sink has to be attached by now: loading the store logs the first of the two errors
        // expected below, and the save that SetInt attempts logs the second.
        DataFiles::SetDirectory(dir.Path());
        PersistentStore::SetInt("Coins", 3);
        EXPECT_EQ(PersistentStore::GetInt("Coins"), 3);
        const std::string why = pipe ? "not a regular file" : "larger than 16 MiB";
        EXPECT_EQ(
            log.Texts(LogLevel::Error),
            (std::vector<std::string>{"persistent store: cannot read " + path + ": " + why +
                                          "; keys are kept in memory and the file is left as it is",
                                      "persistent store: not saved, " + path +
                                          " could not be read and is not written over"}));
        EXPECT_EQ(fs::symlink_status(path).type(),
                  pipe ? fs::file_type::fifo : fs::file_type::regular);
        EXPECT_TRUE(Temporaries(dir.Path()).empty());
        DataFiles::SetDirectory(dir.PathOf("unused"));
    }
}

}  // namespace
