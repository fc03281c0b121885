// Frame time of the gameplay scene at 1280x720 (3D view, UI, minimap) in a hidden SDL window,
// against the baseline of an empty scene (sky only) in the same run, and draw calls per frame.
// Needs a display: under Xvfb this measures Mesa's software renderer.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>
#include <imgui/backends/imgui_impl_sdl.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/data/DataFiles.h"
#include "engine/data/SceneManager.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Button.h"
#include "game/framework/GameManager.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Context {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    std::optional<engine::render::SceneRenderer> renderer;
    std::optional<engine::render::UiRenderer> ui;

    bool Open() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("bench_render", 0, 0, kWidth, kHeight,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window || !(gl = SDL_GL_CreateContext(window))) return false;
        SDL_GL_SetSwapInterval(0);
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ui.emplace();
        ImGui_ImplSDL2_InitForOpenGL(window, gl);
        ImGui_ImplOpenGL3_Init("#version 330");
        renderer.emplace();
        return true;
    }
};

Context& Gl() {
    static Context context;
    static const bool opened = context.Open();
    (void)opened;
    return context;
}

void DrawFrames(benchmark::State& state, engine::Engine& engine) {
    Context& c = Gl();
    if (!c.renderer) {
        state.SkipWithError("no display: run under Xvfb");
        return;
    }
    engine::render::FrameStats stats;
    for (auto _ : state) {
        stats = c.renderer->Draw(engine.ActiveScene(), kWidth, kHeight);
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        c.ui->Draw(engine.ActiveScene(), {kWidth, kHeight}, nullptr);
        c.ui->DrawMinimap({kWidth, kHeight});
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glFinish();  // the frame is done only when the rasteriser is
    }
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["shapes"] = stats.instances;
    int uiCommands = 0;
    for (int i = 0; i < ImGui::GetDrawData()->CmdListsCount; ++i)
        uiCommands += ImGui::GetDrawData()->CmdLists[i]->CmdBuffer.Size;
    state.counters["ui_draw_calls"] = uiCommands;
}

void BM_EmptyScene(benchmark::State& state) {
    engine::Engine engine;
    DrawFrames(state, engine);
}

void BM_GamePlayLevel1(benchmark::State& state) {
    // The level's first frame loads the save: keep it out of the player's data directory.
    engine::DataFiles::SetDirectory("/tmp/robotruck-bench-render");
    Orvan::GameManager::Instance().CurrentLevel = 1;
    engine::Engine engine;
    auto scene =
        engine::SceneManager::ReadBuildScene(engine::SceneManager::BuildIndexOf("GamePlay"));
    if (!scene) {
        state.SkipWithError(scene.Error().c_str());
        return;
    }
    engine.SetActiveScene(std::move(scene.Value()));
    engine.StepFrames(5);
    engine::PressButtonAt("GameCanvas/Description/CloseButton");
    engine.StepFrames(30);
    DrawFrames(state, engine);
}

BENCHMARK(BM_EmptyScene)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_GamePlayLevel1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
