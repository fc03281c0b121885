// The robotruck program.
#include "app/Program.h"
#include "engine/ui/Button.h"

int main(int argc, char** argv) {
    // Touch input joins these hooks once that module is in the build.
    app::ScenarioHooks hooks;
    hooks.clickButton = [](const std::string& path) { return engine::PressButtonAt(path); };
    return app::RunProgram(argc, argv, hooks);
}
