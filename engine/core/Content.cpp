/*
 * Finds the folder that content is read from and turns names into paths inside it. Directory()
 * resolves the folder on first use and keeps it in a function-local static, so a later change of
 * the environment variable goes unnoticed until SetDirectory clears the stored value. PathOf and
 * Found go through Directory(), and FileOf checks a name part by part before handing it to PathOf.
 */
#include "engine/core/Content.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

namespace engine {

namespace {
namespace fs = std::filesystem;

std::optional<std::string>& Override() {
    static std::optional<std::string> dir;
    return dir;
}

bool HoldsBuildList(const fs::path& dir) {
    // With the error code, a missing or unreadable folder counts as a plain no instead of
    // throwing.
    std::error_code ec;
    return fs::is_regular_file(dir / "build.json", ec);
}

const char* FromEnvironment() {
    const char* env = std::getenv("ROBOTRUCK_CONTENT");
    return env && *env ? env : nullptr;
}

// The installed layout (bin/robotruck, share/robotruck) and the source tree of the build.
std::vector<std::string> Candidates() {
    std::vector<std::string> places;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        places.push_back(
            (exe.parent_path() / ROBOTRUCK_INSTALLED_CONTENT).lexically_normal().string());
    places.push_back(ROBOTRUCK_SOURCE_CONTENT);
    return places;
}

std::string FindDefault() {
    // Taken without looking for build.json, so a mistaken setting shows up in Found() rather than
    // being passed over for another folder.
    if (const char* env = FromEnvironment()) return env;
    const std::vector<std::string> places = Candidates();
    for (const std::string& place : places)
        if (HoldsBuildList(place)) return place;
    // The list is never empty, as the source tree is added unconditionally; it is the answer even
    // when no place holds a build list.
    return places.back();
}

bool IsPlainPart(std::string_view part) {
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
        if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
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

std::string Content::FileOf(std::string_view name) {
    std::string_view rest = name;
    if (rest.empty()) return {};
    // "a/b" checks "a", then "b"; "/a" and "a//b" fail on their empty part.
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        if (!IsPlainPart(rest.substr(0, slash))) return {};
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
        if (rest.empty()) return {};  // a trailing slash
    }
    return PathOf(std::string(name) + ".json");
}

bool Content::Found() {
    return HoldsBuildList(Directory());
}

std::string Content::NotFoundMessage() {
    if (const char* env = FromEnvironment())
        return std::string("no content: ROBOTRUCK_CONTENT=") + env +
               " holds no build.json; point it at the folder that does";
    std::string places;
    for (const std::string& place : Candidates()) places += (places.empty() ? "" : ", ") + place;
    return "no content found (looked in " + places +
           "); set ROBOTRUCK_CONTENT to the folder that holds build.json";
}

}  // namespace engine
