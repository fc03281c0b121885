// The robotruck program.
#include <algorithm>

#include "app/Program.h"
#include "engine/kits/KeyboardMapping.h"
#include "engine/kits/TouchInput.h"
#include "engine/ui/Button.h"

int main(int argc, char** argv) {
    app::ScenarioHooks hooks;
    hooks.setAxis = [](const std::string& axis, float value) {
        engine::TouchInput::SetAxis(axis, value);
    };
    hooks.pressButton = [](const std::string& button) { engine::TouchInput::PressButton(button); };
    hooks.holdButton = [](const std::string& button, bool held) {
        engine::TouchInput::SetButtonHeld(button, held);
    };
    hooks.clickButton = [](const std::string& path) { return engine::PressButtonAt(path); };
    // The keyboard layout stands in for every on-screen control, so it names them all.
    for (const engine::KeyBinding& b : engine::DefaultKeyBindings()) {
        auto& names = b.axisValue != 0 ? hooks.axes : hooks.buttons;
        if (std::find(names.begin(), names.end(), b.control) == names.end())
            names.emplace_back(b.control);
    }
    return app::RunProgram(argc, argv, hooks);
}
