// The robotruck program.
#include "app/Program.h"
#include "engine/kits/TouchInput.h"
#include "engine/ui/Button.h"

// Fills the scenario hooks with calls that drive touch input and buttons directly, then lets
// RunProgram do the work and supply the exit code.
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
    // The declared names are read once, before the program runs.
    hooks.axes = engine::TouchInput::DeclaredAxes();
    hooks.buttons = engine::TouchInput::DeclaredButtons();
    return app::RunProgram(argc, argv, hooks);
}
