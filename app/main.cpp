// The robotruck program.
#include "app/Program.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

int main(int argc, char** argv) {
    const int code = app::RunProgram(argc, argv, app::GameScenarioHooks());
#ifdef __EMSCRIPTEN__
    // The page stays when the program ends; it shows the end and its tests read the exit code.
    EM_ASM(
        {
            if (Module.programEnded) Module.programEnded($0);
        },
        code);
#endif
    return code;
}
