#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace engine {

/// The application's persistent data directory; files the game writes live here.
class DataFiles {
public:
    /// The directory (created on first use, when the temporaries of interrupted writes are
    /// removed from it and from the folders the game writes inside it). Default:
    /// $XDG_DATA_HOME/robotruck, else ~/.local/share/robotruck.
    static const std::string& Directory();
    /// Changes the directory (the --data-dir option, tests); the store is reloaded from it. An
    /// empty text goes back to the default.
    static void SetDirectory(std::string directory);
    /// The directory joined with a file name.
    static std::string PathOf(std::string_view fileName);
};

/// Whether a file exists at `path`.
bool FileExists(const std::string& path);
/// Whether anything (a file, a folder, anything else) is at `path`, or whether that cannot be
/// told: only a path known to be free reads false, so that nothing is written over unseen data.
bool PathExists(const std::string& path);
/// Caps on what is read from outside, per kind of file, each far above the largest real one: a
/// device or a runaway file named by mistake is an error rather than all of memory.
/// Scenes, prefabs, controllers, scenarios, navigation caches and other content texts.
inline constexpr std::size_t kMaxTextFileBytes = std::size_t{64} << 20;
/// The save file and the persistent store, which hold a few kilobytes.
inline constexpr std::size_t kMaxSavedFileBytes = std::size_t{16} << 20;
/// Sound clips (the longest accepted clip is ten minutes).
inline constexpr std::size_t kMaxSoundFileBytes = std::size_t{256} << 20;

/// The whole file, or a message why it could not be read. Only a regular file is read, and
/// only up to `maxBytes`: a folder, a pipe or a device is an error, and opening one never
/// waits for a writer.
Result<std::string> ReadTextFile(const std::string& path, std::size_t maxBytes = kMaxTextFileBytes);
/// Replaces the file atomically: a temporary file beside it is written, flushed and renamed
/// over it, so a crash leaves the old or the new content. Whatever is at `path` that is not a
/// regular file (a folder, a pipe, a device, a link) is refused and left as it is.
Status WriteFileAtomic(const std::string& path, std::string_view content);
/// Whether WriteFileAtomic could put a file at `path`: its folder is there and nothing but a
/// regular file is in its place. The write checks it again; a long run checks its outputs
/// first, so that it does not end unable to write them.
Status CheckReplaceable(const std::string& path);
/// Removes the temporaries that interrupted atomic writes left in `directory`; returns how many.
int RemoveStaleTemporaries(const std::string& directory);
/// Deletes the file; fine when there is none.
Status DeleteFile(const std::string& path);
/// Renames a file in one step, replacing what is at `to`.
Status RenameFile(const std::string& from, const std::string& to);

/// The system calls of the atomic write. Tests replace them (FileCallsOverride) to make the
/// disk fill up, fail or cut a write short; the promise is the same: the old file stays.
struct FileCalls {
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    /// Flushes the folder's entries after the rename.
    int (*syncDirectory)(int fd);
};

/// The calls in force: the system's, unless a FileCallsOverride is alive.
const FileCalls& CurrentFileCalls();

/// Puts other file calls in force for its lifetime (tests only; not thread-safe).
class FileCallsOverride {
public:
    explicit FileCallsOverride(const FileCalls& calls);
    ~FileCallsOverride();
    FileCallsOverride(const FileCallsOverride&) = delete;
    FileCallsOverride& operator=(const FileCallsOverride&) = delete;

private:
    const FileCalls* mPrevious;
    FileCalls mCalls;
};

/// SHA-256 of the bytes, as 64 lowercase hexadecimal characters.
std::string Sha256Hex(std::string_view bytes);

}  // namespace engine
