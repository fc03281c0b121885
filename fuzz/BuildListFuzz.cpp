// Fuzz target for the build list: any bytes give a list of plain scene names or an empty list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/data/Content.h"
#include "engine/data/SceneManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::WriteScratch("build.json", std::string(reinterpret_cast<const char*>(data), size));
    // The list is read again whenever the content directory changes.
    engine::Content::SetDirectory(fuzzing::ScratchDirectory() + "/none");
    (void)engine::SceneManager::BuildList();
    engine::Content::SetDirectory(fuzzing::ScratchDirectory());
    for (const std::string& name : engine::SceneManager::BuildList()) {
        if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
            std::abort();
        if (engine::SceneManager::BuildIndexOf(name) < 0) std::abort();
    }
    return 0;
}
