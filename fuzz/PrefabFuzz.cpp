// Fuzz target for prefab files: any bytes as a prefab placed in a scene either fail with a
// message naming the outer file or give a scene whose placed root is the prefab's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/Context.h"
#include "engine/core/Scene.h"
#include "engine/data/Content.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        engine::Content::SetDirectory(fuzzing::ScratchDirectory());
        std::filesystem::create_directories(fuzzing::ScratchDirectory() + "/prefabs");
        return true;
    }();
    (void)once;
    fuzzing::WriteScratch("prefabs/Fuzz.json",
                          std::string(reinterpret_cast<const char*>(data), size));
    engine::Context fresh;  // no template kept from the last input
    const std::string scene =
        R"({"name": "Outer", "objects": [{"id": 1, "prefab": "Fuzz", "name": "Placed"},)"
        R"( {"id": 2, "prefab": "Fuzz", "active": false}]})";
    auto read = engine::SceneManager::ReadSceneText(scene, "outer.json");
    if (!read) {
        if (read.Error().rfind("outer.json", 0) != 0) std::abort();
        return 0;
    }
    if (!read.Value()->FindIncludingInactive("Placed")) std::abort();
    return 0;
}
