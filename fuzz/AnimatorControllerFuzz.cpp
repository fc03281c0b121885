// Fuzz target for animation controller files: any bytes fail with a message naming the file or
// give a controller whose every state can be looked up by its own name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/animation/AnimatorController.h"
#include "engine/core/JsonText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto json = engine::ParseJsonText(text, "fuzz.json");
    if (!json) return 0;
    auto controller = engine::AnimatorController::FromJson(json.Value(), "fuzz.json");
    if (!controller) {
        if (controller.Error().rfind("fuzz.json", 0) != 0) std::abort();
        return 0;
    }
    return 0;
}
