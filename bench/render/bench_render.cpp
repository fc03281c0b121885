// Frame time of the gameplay scene at 1280x720 (3D view, UI, minimap) in a hidden SDL window,
// against the baseline of an empty scene (sky only) in the same run, and draw calls per frame;
// level 1 as shipped (models, textures, pictured sky) beside the same level drawn as the
// primitive shapes it had before, 100 animated monsters drawn skinned beside the same as
// capsules, and the CPU cost of sampling the poses of 100 animated monsters per frame. Needs a
// display: under Xvfb this measures Mesa's software renderer.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>
#include <imgui/backends/imgui_impl_sdl.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Renderable.h"
#include "engine/core/Scene.h"
#include "engine/data/DataFiles.h"
#include "engine/data/SceneManager.h"
#include "engine/data/SceneSerializer.h"
#include "engine/model/ModelRenderer.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Button.h"
#include "game/framework/GameManager.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Owns the one window and GL context that both benchmarks draw into. The two renderers are
// optional so that they stay empty until Open has a context for them, and a filled renderer
// doubles as the sign that Open succeeded.
struct Context {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    std::optional<engine::render::SceneRenderer> renderer;
    std::optional<engine::render::UiRenderer> ui;

    // Stops at the first failing step. Since renderer is filled last, an early return leaves it
    // empty, which DrawFrames checks.
    bool Open() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("bench_render", 0, 0, kWidth, kHeight,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window || !(gl = SDL_GL_CreateContext(window))) return false;
        // With vertical sync on, a buffer swap could wait for the display and hide the cost of
        // drawing.
        SDL_GL_SetSwapInterval(0);
        ImGui::CreateContext();
        // Keeps ImGui from reading or writing a layout file in the working directory, so runs do
        // not influence each other.
        ImGui::GetIO().IniFilename = nullptr;
        ui.emplace();
        ImGui_ImplSDL2_InitForOpenGL(window, gl);
        ImGui_ImplOpenGL3_Init("#version 330");
        renderer.emplace();
        return true;
    }
};

// Local statics make Open run once, on the first call. Its result is dropped because callers look
// at the renderer instead.
Context& Gl() {
    static Context context;
    static const bool opened = context.Open();
    (void)opened;
    return context;
}

// Draws the scene repeatedly without stepping it, so each iteration renders the same game state
// and no simulation time enters the figure.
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
    // These counters describe the last frame drawn, not a sum over the iterations.
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["shapes"] = stats.instances;
    int uiCommands = 0;
    // The draw data of the last Render stays valid until the next NewFrame. Two lists with 3 and 5
    // commands give 8.
    for (int i = 0; i < ImGui::GetDrawData()->CmdListsCount; ++i)
        uiCommands += ImGui::GetDrawData()->CmdLists[i]->CmdBuffer.Size;
    state.counters["ui_draw_calls"] = uiCommands;
}

void BM_EmptyScene(benchmark::State& state) {
    engine::Engine engine;
    DrawFrames(state, engine);
}

// Level 1 with its briefing closed; `primitive` takes the models, textures and sky away, so the
// view is drawn as the shapes alone.
void Level1(benchmark::State& state, bool primitive) {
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
    // Long enough for the robot to be out and the follow camera behind it.
    engine.StepFrames(120, 1.0f / 60);
    Context& c = Gl();
    if (c.renderer) c.renderer->Light().skyBox = primitive ? "" : "textures/sky/day";
    if (primitive) {
        for (engine::ModelRenderer* m :
             engine.ActiveScene().FindComponents<engine::ModelRenderer>())
            m->SetEnabled(false);
        for (engine::Renderable* r : engine.ActiveScene().FindComponents<engine::Renderable>())
            r->texture.clear();
    }
    DrawFrames(state, engine);
    if (c.renderer) c.renderer->Light().skyBox = "textures/sky/day";
}

void BM_GamePlayLevel1(benchmark::State& state) {
    Level1(state, false);
}
void BM_GamePlayLevel1Primitive(benchmark::State& state) {
    Level1(state, true);
}

// 100 animated monsters in view, drawn with GPU skinning (poses sampled, uploaded and drawn
// into the shadow map and the view), against the same monsters as their primitive capsules.
void Monsters(benchmark::State& state, bool models) {
    engine::Engine engine;
    engine::Scene& scene = engine.ActiveScene();
    engine::SceneObject& eye = scene.CreateObject("Camera");
    eye.AddComponent<engine::Camera>();
    eye.SetPosition(engine::Vec3(13.5f, 8, -12));
    eye.LookAt(engine::Vec3(13.5f, 0, 12));
    for (int i = 0; i < 100; ++i) {
        const engine::Vec3 at(static_cast<float>(i % 10) * 3, 0, static_cast<float>(i / 10) * 3);
        engine::SceneObject* monster =
            engine::InstantiatePrefab(scene, "Monster", at, engine::Quat(1, 0, 0, 0));
        if (!monster) {
            state.SkipWithError("the Monster prefab does not load");
            return;
        }
        monster->GetComponent<engine::Animator>()->Play(i % 2 ? "Walk" : "Attack1", 0,
                                                        static_cast<float>(i % 7) / 7);
        if (!models) monster->GetComponent<engine::ModelRenderer>()->SetEnabled(false);
    }
    engine.StepFrames(2, 1.0f / 60);
    DrawFrames(state, engine);
}
void BM_HundredMonstersDrawn(benchmark::State& state) {
    Monsters(state, true);
}
void BM_HundredMonstersAsCapsules(benchmark::State& state) {
    Monsters(state, false);
}

// The CPU side of skinning: 100 monsters walking and attacking, each frame sampling and
// blending their clips into joint matrices (what the renderer uploads). No display needed.
void BM_SkinnedMonsterPoses(benchmark::State& state) {
    engine::Engine engine;
    const int count = static_cast<int>(state.range(0));
    std::vector<engine::ModelRenderer*> models;
    for (int i = 0; i < count; ++i) {
        const engine::Vec3 at(static_cast<float>(i % 10) * 3, 0, static_cast<float>(i / 10) * 3);
        engine::SceneObject* monster = engine::InstantiatePrefab(engine.ActiveScene(), "Monster",
                                                                 at, engine::Quat(1, 0, 0, 0));
        if (!monster) {
            state.SkipWithError("the Monster prefab does not load");
            return;
        }
        models.push_back(monster->GetComponent<engine::ModelRenderer>());
    }
    engine.Step(1.0f / 60);
    // Spread them over the clips and over each clip's length.
    for (int i = 0; i < count; ++i) {
        auto* animator =
            models[static_cast<std::size_t>(i)]->Object().GetComponent<engine::Animator>();
        animator->Play(i % 3 == 0   ? "Walk"
                       : i % 3 == 1 ? "Idle"
                                    : "Attack1",
                       0, static_cast<float>(i % 7) / 7);
    }
    engine.Step(1.0f / 60);
    for (auto _ : state) {
        state.PauseTiming();
        engine.Step(1.0f / 60);
        state.ResumeTiming();
        for (engine::ModelRenderer* m : models) m->SamplePoseNow();
    }
    state.counters["joints"] = static_cast<double>(models.front()->Loaded()->joints.size());
}

BENCHMARK(BM_EmptyScene)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_GamePlayLevel1)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_GamePlayLevel1Primitive)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_HundredMonstersDrawn)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_HundredMonstersAsCapsules)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SkinnedMonsterPoses)->Arg(100)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
