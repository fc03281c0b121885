// Shared pieces of the fuzz targets that read files from disk.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/data/DataFiles.h"

namespace fuzzing {

/// A scratch folder for one fuzzing process, in memory where the system has /dev/shm.
inline const std::string& ScratchDirectory() {
    static const std::string dir = [] {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                               ? "/dev/shm"
                                               : std::filesystem::temp_directory_path();
        std::string pattern = (base / "robotruck-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return dir;
}

/// Writes the bytes to a file of the scratch folder and returns its path.
inline std::string WriteScratch(std::string_view name, std::string_view bytes) {
    const std::string path = (std::filesystem::path(ScratchDirectory()) / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

/// Saves skip the flush to disk: a million runs would otherwise wait on it, and a crash of the
/// fuzzer leaves nothing worth keeping.
inline void SkipDiskFlushes() {
    static engine::FileCallsOverride fast([] {
        engine::FileCalls calls = engine::CurrentFileCalls();
        calls.fsync = [](int) { return 0; };
        calls.syncDirectory = [](int) { return 0; };
        return calls;
    }());
}

}  // namespace fuzzing
