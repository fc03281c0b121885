/*
 * Finds the content directory, remembers it and turns content names into file paths under it. The
 * first call to Directory searches the environment variable, then the installed layout, then the
 * source tree, and keeps the answer until SetDirectory changes it. At static initialisation it
 * also hands the layer table a way to find and read layers.json here.
 */
#include "engine/data/Content.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/data/DataFiles.h"

namespace engine {

namespace {
namespace fs = std::filesystem;

std::optional<std::string>& Override() {
    // Unset means not searched yet. A found directory and one given by SetDirectory share this
    // slot.
    static std::optional<std::string> dir;
    return dir;
}

bool HoldsBuildList(const fs::path& dir) {
    std::error_code ec;
    // The error_code overload makes a missing or unreadable folder count as false instead of
    // throwing.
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
    // Added unconditionally and last, so the list is never empty and FindDefault may take its
    // back().
    places.push_back(ROBOTRUCK_SOURCE_CONTENT);
    return places;
}

bool IsPlainPart(std::string_view part) {
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
        if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

std::string FindDefault() {
    if (const char* env = FromEnvironment()) return env;
    const std::vector<std::string> places = Candidates();
    for (const std::string& place : places)
        if (HoldsBuildList(place)) return place;
    // No candidate holds build.json: a path is still returned, and Found() reports the failure.
    return places.back();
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
    // Joining with an absolute path would drop the directory, and ".." is not resolved here, so
    // names from content files go through FileOf, which checks them first.
    return (fs::path(Directory()) / fs::path(relative)).string();
}

bool Content::IsPlainName(std::string_view name) {
    if (name.empty()) return false;
    for (;;) {
        const std::size_t slash = name.find('/');
        // "levels/Level1" is tested as "levels", then "Level1". A leading slash gives an empty
        // first part, which rules out absolute paths.
        if (!IsPlainPart(name.substr(0, slash))) return false;
        if (slash == std::string_view::npos) return true;
        name.remove_prefix(slash + 1);  // a trailing slash leaves an empty part
    }
}

std::string Content::FileOf(std::string_view name) {
    return IsPlainName(name) ? PathOf(std::string(name) + ".json") : std::string();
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

namespace engine {
namespace {
// The layer table reads its file from the content in use.
const bool kLayerFileSource = Layers::SetFileSource(
    {&Content::Directory, [](std::string& path) -> std::optional<Result<std::string>> {
         // Set before the existence check, so the caller learns the path even when the file is
         // missing. A missing file gives nullopt, while a failed read gives a Result holding the
         // error.
         path = Content::PathOf("layers.json");
         if (!FileExists(path)) return std::nullopt;
         return ReadTextFile(path);
     }});
}  // namespace
}  // namespace engine
