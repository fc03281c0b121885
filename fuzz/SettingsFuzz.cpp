// Fuzz target for the settings file: any bytes give complete settings or a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/framework/GameSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto settings = GameSettings::Parse(text, "settings.json");
    if (settings.Ok() == !settings.Error().empty()) std::abort();
    if (settings && (settings->storeHost.empty() || settings->applicationId.empty())) std::abort();
    return 0;
}
