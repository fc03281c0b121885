/*
 * Finds read-only data files by a path without extension and returns their text or bytes, or lists
 * what can be found. A load goes through Locate, which checks the path and searches one folder,
 * and then through ReadAll. List walks a folder tree and returns paths in the form the loads
 * accept. Nothing is cached, so a repeated load goes to the disk again, and a path that is refused
 * or not found gives an empty result.
 */
#include "engine/data/Resources.h"

#include <algorithm>
#include <filesystem>

#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"

namespace engine {

namespace {
namespace fs = std::filesystem;

fs::path Root() {
    return fs::path(Content::PathOf("resources"));
}

// Resource paths are relative and stay inside the resources folder.
bool IsInside(const fs::path& relative) {
    if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
    for (const fs::path& part : relative)
        if (part == "..") return false;
    return true;
}

// The first file (in name order) at `path` with any extension, or the file of exactly that name.
std::optional<fs::path> Locate(std::string_view path) {
    const fs::path relative(path);
    if (!IsInside(relative) || !relative.has_filename()) return std::nullopt;
    const fs::path dir = Root() / relative.parent_path();
    const fs::path wanted = relative.filename();
    std::error_code ec;
    std::vector<fs::path> matches;
    // With the error code overloads, a folder that does not exist ends the loop at once instead of
    // throwing.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path name = it->path().filename();
        if (name == wanted || name.stem() == wanted) matches.push_back(it->path());
    }
    if (matches.empty()) return std::nullopt;
    // Directory order is unspecified, so sorting settles ties: with Orvan.xml and Orvan.png in the
    // folder, "Orvan" gives Orvan.png.
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

std::optional<std::string> ReadAll(const fs::path& file) {
    Result<std::string> text = ReadTextFile(file.string());
    if (!text) return std::nullopt;
    return std::move(text.Value());
}
}  // namespace

std::optional<std::string> Resources::LoadText(std::string_view path) {
    const auto file = Locate(path);
    if (!file) return std::nullopt;
    return ReadAll(*file);
}

std::optional<std::vector<unsigned char>> Resources::LoadBytes(std::string_view path) {
    const auto text = LoadText(path);
    if (!text) return std::nullopt;
    return std::vector<unsigned char>(text->begin(), text->end());
}

std::vector<std::string> Resources::List(std::string_view folder) {
    std::vector<std::string> out;
    const fs::path relative(folder);
    if (!relative.empty() && !IsInside(relative)) return out;
    const fs::path root = Root();
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root / relative, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        fs::path rel = it->path().lexically_relative(root);
        out.push_back((rel.parent_path() / rel.stem()).generic_string());
    }
    std::sort(out.begin(), out.end());
    // Files that differ only in extension reduce to one path; unique needs the sort above to bring
    // them together.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace engine
