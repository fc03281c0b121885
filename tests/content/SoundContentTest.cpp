// The shipped sounds against what names them: every clip a scene, prefab or level names loads,
// and every sound file is in the assets manifest with its source, author and licence, whose
// text ships beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Json.h"
#include "engine/data/Content.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The file is read in binary and gathered whole before parsing. A path that does not open yields
// empty text, so the trouble shows at the parse.
Json ReadJson(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
}

// Every string value of the content's scene, prefab and level files, with the file it is in.
std::multimap<std::string, std::string> ContentStrings() {
    // A multimap, because several files may name the same string: each pair is kept, and equal
    // strings come out next to each other.
    std::multimap<std::string, std::string> out;
    const fs::path root = Content::Directory();
    for (const char* folder : {"scenes", "prefabs", "levels"}) {
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            if (e.path().extension() != ".json") continue;
            const std::string file = fs::relative(e.path(), root).string();
            // A std::function so that the lambda can call itself. It goes down into lists and
            // objects at any depth and gathers values, not the member names of objects.
            std::function<void(const Json&)> walk = [&](const Json& j) {
                if (j.is_string()) out.emplace(j.get<std::string>(), file);
                if (j.is_array() || j.is_object())
                    for (const Json& child : j) walk(child);
            };
            walk(ReadJson(e.path()));
        }
    }
    return out;
}

TEST(SoundContent, EveryClipTheContentNamesLoads) {
    std::set<std::string> named;
    for (const auto& [text, file] : ContentStrings()) {
        // rfind with position 0 can match only at the start, so this is a prefix test:
        // "audio/music/menu" passes, "my/audio/x" does not unless it is a tone name.
        if (text.rfind("audio/", 0) != 0 && !IsToneName(text)) continue;
        // A string named by several files is loaded once, and a failure reports the first of those
        // files that was walked.
        if (!named.insert(text).second) continue;
        Result<AudioClipData> clip = LoadClip({text});
        EXPECT_TRUE(clip.Ok()) << file << " names \"" << text << "\": " << clip.Error();
        if (clip) {
            EXPECT_GT(clip->Frames(), 0u) << text;
        }
    }
    // The game's music is streamed, not decoded whole.
    for (const char* music : {"audio/music/menu", "audio/music/play"}) {
        EXPECT_EQ(named.count(music), 1u) << music << " is named by no scene";
        Result<AudioClipData> clip = LoadClip({music});
        // Asserted rather than expected, because the next line reads the clip.
        ASSERT_TRUE(clip.Ok()) << clip.Error();
        EXPECT_TRUE(clip->Streamed()) << music;
    }
}

TEST(SoundContent, EverySoundFileIsInTheManifestWithItsLicenceText) {
    const fs::path root = Content::Directory();
    const Json manifest = ReadJson(root / "assets.json");
    std::map<std::string, Json> entries;
    for (const Json& a : manifest.at("assets")) entries[a.at("file").get<std::string>()] = a;
    for (const auto& e : fs::recursive_directory_iterator(root / "audio")) {
        if (!e.is_regular_file()) continue;
        const std::string file = fs::relative(e.path(), root).string();
        SCOPED_TRACE(file);
        // The key is the path relative to the content folder, so a manifest entry must be spelled
        // the same way, "audio/" included.
        const auto it = entries.find(file);
        ASSERT_NE(it, entries.end()) << "not in content/assets.json";
        // The empty default makes an absent field fail just as an empty one does.
        for (const char* field : {"source", "licence", "author", "use"})
            EXPECT_FALSE(it->second.value(field, std::string()).empty()) << field;
        const std::string licence = it->second.value("licence", std::string());
        if (licence != "public domain") {
            EXPECT_TRUE(fs::is_regular_file(root / "licences" / (licence + ".txt")))
                << "no text of " << licence << " in content/licences";
        }
    }
    // The other direction: an entry whose sound file was deleted or renamed fails here.
    for (const auto& [file, entry] : entries) {
        if (file.rfind("audio/", 0) == 0) {
            EXPECT_TRUE(fs::is_regular_file(root / file)) << file << " is listed but missing";
        }
    }
}

}  // namespace
