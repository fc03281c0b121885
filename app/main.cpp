// The robotruck program.
#include "app/Program.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <memory>

namespace {

// The page stays when the program ends; it shows the end and its tests read the exit code.
void TellThePage(int code) {
    EM_ASM(
        {
            if (Module.programEnded) Module.programEnded($0);
        },
        code);
}

app::Program* gProgram = nullptr;  // the window's run, played by the browser's frame callback

void BrowserFrame() {
    if (gProgram->Frame()) return;
    emscripten_cancel_main_loop();
    const int code = gProgram->Finish();
    delete gProgram;
    gProgram = nullptr;
    TellThePage(code);
}

}  // namespace

int main(int argc, char** argv) {
    int code = app::kExitOk;
    std::unique_ptr<app::Program> program =
        app::Program::Start(argc, argv, app::GameScenarioHooks(), code);
    if (program && program->Windowed()) {
        // The browser calls each frame from its animation frame callback (none while the page
        // is hidden); main returns now and the run goes on from there.
        gProgram = program.release();
        emscripten_set_main_loop(BrowserFrame, 0, false);
        return code;
    }
    // Headless nothing waits for the browser: the run plays through here.
    if (program) {
        code = program->PlayToTheEnd();
        program.reset();
    }
    TellThePage(code);
    return code;
}
#else
int main(int argc, char** argv) {
    return app::RunProgram(argc, argv, app::GameScenarioHooks());
}
#endif
