// Fuzz target for scenario files: any bytes fail with a message or give steps in time order
// that can all be applied to hooks that accept everything.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/ScenarioPlayer.h"

using app::ScenarioHooks;
using app::ScenarioPlayer;
using app::ScenarioStep;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ScenarioHooks hooks;
    hooks.setAxis = [](const std::string&, float) {};
    hooks.pressButton = [](const std::string&) {};
    hooks.holdButton = [](const std::string&, bool) {};
    hooks.clickButton = [](const std::string&) { return engine::ClickResult::Pressed; };
    auto player = ScenarioPlayer::Parse(text, "fuzz.json", hooks);
    if (!player) {
        if (player.Error().empty()) std::abort();
        return 0;
    }
    double last = -1e300;
    for (const ScenarioStep& step : player.Value().Steps()) {
        if (!(step.at >= last)) std::abort();
        last = step.at;
    }
    (void)player.Value().ApplyDue(1e9);
    return 0;
}
