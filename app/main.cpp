// The robotruck program.
#include "app/Program.h"

int main(int argc, char** argv) {
    // Touch input and UI presses join these hooks once those modules are in the build.
    app::ScenarioHooks hooks;
    return app::RunProgram(argc, argv, hooks);
}
