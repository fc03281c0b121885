// Fuzz target for the cross-promotion developer files: any bytes give a list of usable games or
// an error, never both and never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/framework/Orvan_CrossPromotion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::vector<Games> games = ReadDeveloperFile(text, "CrossPromotion/Icons/Fuzz", error);
    if (games.empty() == error.empty()) std::abort();
    for (const Games& game : games)
        if (game.Name.empty() || game.BundleID.empty()) std::abort();
    return 0;
}
