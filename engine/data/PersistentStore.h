#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

/// The persistent key-value store: integers, numbers and texts by key, kept in a file of the data
/// directory. Every change is written at once, atomically (temporary file, flush, rename), so a
/// crash leaves the old or the new store, never a torn one. A store file that is there but
/// cannot be read is never written over: the keys live in memory until the next load.
class PersistentStore {
public:
    /// The integer under `key`, or `fallback` when there is none (or it holds a text).
    static int GetInt(std::string_view key, int fallback = 0);
    /// Stores an integer under `key`, replacing what was there, and writes the file.
    static void SetInt(std::string_view key, int value);
    /// The number under `key` (an integer reads as its value, and so does a text that is a
    /// number), or `fallback` when there is none, it holds anything else or it is not finite.
    static float GetFloat(std::string_view key, float fallback = 0);
    /// Stores a number under `key` and writes the file; a value that is not finite is refused
    /// with an error line, leaving the store as it was.
    static void SetFloat(std::string_view key, float value);
    /// The text under `key`, or `fallback` when there is none (or it holds an integer).
    static std::string GetString(std::string_view key, std::string_view fallback = "");
    /// Stores a text under `key`, replacing what was there, and writes the file.
    static void SetString(std::string_view key, std::string_view value);
    /// Whether anything is stored under `key`.
    static bool HasKey(std::string_view key);
    /// Removes `key` and writes the file; fine when there is none.
    static void DeleteKey(std::string_view key);
    /// Removes every key; true once the emptied store is on disk.
    static bool DeleteAll();
    /// Reads the store again from the data directory (after the directory changed).
    static void Reload();
    /// Counts the changes to the store (every set, delete and reload), so a reader that keeps
    /// a value can tell, without looking a key up, when to read it again.
    static std::uint64_t Revision();
};

}  // namespace engine
