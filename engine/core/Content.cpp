#include "engine/core/Content.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace engine {

namespace {
namespace fs = std::filesystem;

std::optional<std::string>& Override() {
    static std::optional<std::string> dir;
    return dir;
}

std::optional<std::string> SearchUpward(fs::path from) {
    std::error_code ec;
    for (int depth = 0; depth < 8 && !from.empty(); ++depth) {
        const fs::path candidate = from / "content";
        if (fs::exists(candidate / "build.json", ec)) return candidate.string();
        if (from == from.parent_path()) break;
        from = from.parent_path();
    }
    return std::nullopt;
}

std::string FindDefault() {
    if (const char* env = std::getenv("ROBOTRUCK_CONTENT"); env && *env) return env;
    std::error_code ec;
    if (auto found = SearchUpward(fs::current_path(ec))) return *found;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        if (auto found = SearchUpward(exe.parent_path())) return *found;
    return "content";
}
}  // namespace

const std::string& Content::Directory() {
    if (!Override()) Override() = FindDefault();
    return *Override();
}

void Content::SetDirectory(std::string directory) {
    // An empty directory means "find it again", as for the data directory.
    if (directory.empty())
        Override().reset();
    else
        Override() = std::move(directory);
}

std::string Content::PathOf(std::string_view relative) {
    return (fs::path(Directory()) / fs::path(relative)).string();
}

}  // namespace engine
