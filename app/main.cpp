// The robotruck program.
#include "app/Program.h"
#include "engine/kits/TouchInput.h"

int main(int argc, char** argv) {
    app::ScenarioHooks hooks;
    hooks.setAxis = [](const std::string& axis, float value) {
        engine::TouchInput::SetAxis(axis, value);
    };
    hooks.pressButton = [](const std::string& button) { engine::TouchInput::PressButton(button); };
    hooks.holdButton = [](const std::string& button, bool held) {
        engine::TouchInput::SetButtonHeld(button, held);
    };
    // UI presses join once the user-interface module is in the build.
    return app::RunProgram(argc, argv, hooks);
}
