#include "app/window/GameWindow.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>
#include <imgui/backends/imgui_impl_sdl.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#endif

#include "app/RunRecorder.h"
#include "app/window/DebugPanel.h"
#include "app/window/InputMapping.h"
#include "engine/ads/Advertising.h"
#include "engine/audio/Audio.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Profile.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/PersistentStore.h"
#include "engine/input/KeyboardMapping.h"
#include "engine/input/TouchControl.h"
#include "engine/input/TouchInput.h"
#include "engine/render/GlApi.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/UiDrawList.h"
#include "engine/render/UiRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/UiInput.h"
#include "game/framework/PlayerSettings.h"

namespace app {

using engine::Vec2;

struct GameWindow::State {
    WindowSettings settings;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::optional<engine::render::SceneRenderer> renderer;
    std::optional<engine::render::UiRenderer> ui;
    engine::KeyboardMapper keyboard;
    ControllerMapper controller;
    UiFocus focus;
    DebugPanel debug;
    engine::render::FrameStats lastStats;
    // Taps on buttons in progress (mouse is finger -1).
    engine::UiTaps taps;
    // Touches holding an on-screen control (mouse is finger -1); several at once.
    std::vector<std::pair<SDL_FingerID, engine::Ref<engine::TouchControl>>> holds;
    bool pausedAudioForFocus = false;
    bool fullscreen = false;
    int swapInterval = -2;
    double rewardedOpenedAt = -1;  // wall-clock seconds
    RunRecorder* recorder = nullptr;  // while a recorded run goes
    double now = 0;  // unscaled seconds of the frame about to run
    // A scenario plays: the player's devices stay out of the game, so that it plays as headless.
    bool scripted = false;
    bool mouseHeld = false;
    // The open advertisement's Close button as drawn last, window pixels; empty when none.
    ImVec2 adCloseMin{0, 0}, adCloseMax{0, 0};
    // The 3D view drawn smaller and scaled up to the window (the resolution-scale setting).
    GLuint sceneTarget = 0, sceneColour = 0, sceneDepth = 0;
    int sceneWidth = 0, sceneHeight = 0;

    // The run between Start and Finish, kept here: in the browser nothing of it may live on a
    // stack, since each frame is a call of its own from the browser's frame callback.
    struct Running {
        engine::Engine* engine = nullptr;
        RunOptions options;
        ScenarioPlayer* scenario = nullptr;
        RunResult result;
        // A recorded run steps on fixed frames too, so that its replay steps on the same ones.
        bool fixed = false;
        bool playerRecorded = false;  // a player's run is recorded
        double start = 0;  // unscaled seconds when the run started
        double last = 0;  // wall-clock seconds of the previous step
        double frameEnded = -1;  // wall-clock seconds the previous frame ended at
        double Elapsed() const { return engine::Time::UnscaledNow() - start; }
    };
    std::optional<Running> run;

    // Draws the 3D view at `scale` of the window's `w` by `h` pixels.
    void DrawScene(const engine::Scene& scene, int w, int h, float scale);
    void FreeSceneTarget() {
        if (sceneTarget) glDeleteFramebuffers(1, &sceneTarget);
        if (sceneColour) glDeleteTextures(1, &sceneColour);
        if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
        sceneTarget = sceneColour = sceneDepth = 0;
        sceneWidth = sceneHeight = 0;
    }

    // The player's close of a full-screen advertisement; recorded when a run is.
    void CloseAdvertisement() {
        if (recorder) recorder->ClosedAdvertisement(now);
        engine::LocalAdvertising::Current()->CloseFullScreen();
    }
    // A press by the player's pointer; recorded when a run is.
    void PressButton(engine::Button& button) {
        if (recorder) recorder->Clicked(button.Object(), now);
        button.Press();
    }

    Vec2 WindowSize() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    // Window pixels (origin top-left) to layout pixels (origin bottom-left).
    Vec2 ToLayout(float x, float y) const {
        // With a window 800 high and a scale of 2, a pointer at y 100 lands at layout y (800 -
        // 100) / 2 = 350. FromLayout undoes it: 800 - 350 * 2 = 100.
        const Vec2 size = WindowSize();
        const float s = engine::render::UiScale(size);
        return {x / s, (size.y - y) / s};
    }
    Vec2 FromLayout(const Vec2& p) const {
        const Vec2 size = WindowSize();
        const float s = engine::render::UiScale(size);
        return {p.x * s, size.y - p.y * s};
    }

    void PointerDown(SDL_FingerID id, float x, float y);
    void PointerMove(SDL_FingerID id, float x, float y);
    void PointerUp(SDL_FingerID id, float x, float y);
    void ReleaseEverything();
    void HandleEvent(const SDL_Event& e, engine::Engine& engine, bool& closed);
    /// False when a screenshot was asked for and could not be written.
    bool DrawFrame(engine::Engine& engine, const std::string& screenshot);
    void DrawAdvertising();
    // Whether a full-screen placeholder is open and may be closed now.
    bool AdvertisingClosable() const;
};

namespace {
// The counter's starting point is arbitrary, so only differences between two readings mean
// anything.
double WallSeconds() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// Whether a window point lies on one of the panels ImGui drew last frame (debug panel, legend,
// advertising placeholder). Asked at event time, so a press that arrives together with the move
// onto a panel does not fall through to the game, whatever ImGui's hover state says.
bool OnImGuiWindow(float x, float y) {
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (!context) return false;
    for (const ImGuiWindow* w : context->Windows)
        if (w->WasActive && !w->Hidden && !(w->Flags & ImGuiWindowFlags_ChildWindow) &&
            w->Rect().Contains(ImVec2(x, y)))
            return true;
    return false;
}

#ifdef __EMSCRIPTEN__
GameWindow::State* gRunning = nullptr;  // the window whose loop runs, for the page's questions
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
// Where the page (and its tests, which tap like a finger) finds something to tap: the rectangle,
// in the page's pixels from the top-left, as JSON {"x","y","w","h"}, of the button or on-screen
// control at `path` in the active scene when a touch would reach it, or of the open
// advertisement's Close button for "advertisement/close"; "" when there is none to touch.
extern "C" EMSCRIPTEN_KEEPALIVE const char* robotruck_tap_target(const char* path) {
    static std::string answer;
    answer.clear();
    GameWindow::State* s = gRunning;
    if (!s || !path || !engine::Engine::Exists()) return answer.c_str();
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (std::string_view(path) == "advertisement/close") {
        if (s->adCloseMax.x <= s->adCloseMin.x || !s->AdvertisingClosable()) return answer.c_str();
        x0 = s->adCloseMin.x, y0 = s->adCloseMin.y, x1 = s->adCloseMax.x, y1 = s->adCloseMax.y;
    } else {
        const engine::Scene& scene = engine::Engine::Get().ActiveScene();
        engine::SceneObject* object = engine::FindAtPath(scene, path);
        engine::Button* button = object ? object->GetComponent<engine::Button>() : nullptr;
        engine::TouchControl* control =
            object ? object->GetComponent<engine::TouchControl>() : nullptr;
        const Vec2 layout = engine::render::LayoutScreen(s->WindowSize());
        const bool pressable = button && engine::UiInput::WhyNotClickable(*button, layout).empty();
        const bool holdable = control && control->IsActiveAndEnabled() &&
                              engine::PanelGroup::EffectiveInteractable(*object);
        if (!pressable && !holdable) return answer.c_str();
        const engine::ScreenRect r = engine::LayoutRect::OnScreen(*object, layout);
        const Vec2 topLeft = s->FromLayout({r.min.x, r.max.y});
        const Vec2 bottomRight = s->FromLayout({r.max.x, r.min.y});
        x0 = topLeft.x, y0 = topLeft.y, x1 = bottomRight.x, y1 = bottomRight.y;
    }
    char text[160];
    std::snprintf(text, sizeof text, "{\"x\":%.2f,\"y\":%.2f,\"w\":%.2f,\"h\":%.2f}", x0, y0,
                  x1 - x0, y1 - y0);
    answer = text;
    return answer.c_str();
}

// What the on-screen controls make of the touches: an axis's value, or 1 for a button held.
extern "C" EMSCRIPTEN_KEEPALIVE double robotruck_control_value(const char* name) {
    if (!name || !engine::Engine::Exists()) return 0;
    const std::vector<std::string>& axes = engine::TouchInput::DeclaredAxes();
    if (std::find(axes.begin(), axes.end(), name) != axes.end())
        return engine::TouchInput::GetAxis(name);
    return engine::TouchInput::GetButton(name) ? 1 : 0;
}
#endif

void GameWindow::State::PointerDown(SDL_FingerID id, float x, float y) {
    if (!engine::Engine::Exists()) return;
    const Vec2 p = ToLayout(x, y);
    if (id == -1) {
        mouseHeld = true;
        engine::Input::SetPointer(p, true);
    }
    engine::Input::SetTouch(id, p);
    const engine::Scene& scene = engine::Engine::Get().ActiveScene();
    const Vec2 layout = engine::render::LayoutScreen(WindowSize());
    // The game's own UI is on top of the touch controls, as on the phone.
    if (taps.Down(id, scene, p, layout)) return;
    engine::SceneObject* hit = engine::UiInput::HitAt(scene, p, layout);
    engine::TouchControl* control = hit ? hit->GetComponent<engine::TouchControl>() : nullptr;
    if (control && control->IsActiveAndEnabled() &&
        engine::PanelGroup::EffectiveInteractable(*hit)) {
        control->Press(p, engine::LayoutRect::OnScreen(*hit, layout));
        holds.emplace_back(id, engine::Ref<engine::TouchControl>(control));
    }
}

void GameWindow::State::PointerMove(SDL_FingerID id, float x, float y) {
    const Vec2 p = ToLayout(x, y);
    if (id == -1) engine::Input::SetPointer(p, mouseHeld);
    if (id != -1 || mouseHeld) engine::Input::SetTouch(id, p);
    for (auto& [finger, control] : holds)
        if (finger == id && control) control->Drag(p);
}

void GameWindow::State::PointerUp(SDL_FingerID id, float x, float y) {
    if (id == -1) {
        mouseHeld = false;
        engine::Input::SetPointer(ToLayout(x, y), false);
    }
    engine::Input::EndTouch(id);
    for (auto it = holds.begin(); it != holds.end();) {
        if (it->first != id) {
            ++it;
            continue;
        }
        if (it->second) it->second->Release();
        it = holds.erase(it);
    }
    if (!engine::Engine::Exists()) return;
    const engine::Scene& scene = engine::Engine::Get().ActiveScene();
    if (engine::Button* button =
            taps.Up(id, scene, ToLayout(x, y), engine::render::LayoutScreen(WindowSize())))
        PressButton(*button);
}

void GameWindow::State::ReleaseEverything() {
    keyboard.ReleaseAll();
    controller.ReleaseAll();
    taps.Clear();
    for (auto& [finger, control] : holds)
        if (control) control->Release();
    holds.clear();
    mouseHeld = false;
    engine::Input::EndTouches();
    engine::Input::ReleaseKeys();
}

void GameWindow::State::HandleEvent(const SDL_Event& e, engine::Engine& engine, bool& closed) {
    ImGui_ImplSDL2_ProcessEvent(&e);
    const ImGuiIO& io = ImGui::GetIO();
    if (e.type == SDL_QUIT ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
        closed = true;
    // The window's own keys work in any run; they change nothing in the game.
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        const SDL_Keycode key = e.key.keysym.sym;
        if (key == SDLK_F1) {
            debug.Toggle();
            return;
        }
        if (key == SDLK_F11 || (key == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))) {
            fullscreen = !fullscreen;
            SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            return;
        }
    }
    if (e.type == SDL_CONTROLLERDEVICEADDED) controller.Open(e.cdevice.which);
    if (e.type == SDL_CONTROLLERDEVICEREMOVED) controller.Close(e.cdevice.which);
    // A scenario is the only input of its run; the player's keys, pointer, controller and the
    // window's focus would make it play otherwise than headless.
    if (scripted) return;
    switch (e.type) {
        case SDL_WINDOWEVENT:
            // A hidden page (another tab, the phone locked) is left as a window that lost focus.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                e.window.event == SDL_WINDOWEVENT_HIDDEN) {
                ReleaseEverything();
                if (!engine::Audio::Paused()) {
                    engine::Audio::SetPaused(true);
                    pausedAudioForFocus = true;
                }
            }
            if ((e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                 e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                pausedAudioForFocus) {
                engine::Audio::SetPaused(false);
                pausedAudioForFocus = false;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            const SDL_Keycode key = e.key.keysym.sym;
            if (down && (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE) &&
                AdvertisingClosable()) {
                CloseAdvertisement();
                break;
            }
            if (io.WantCaptureKeyboard) break;
            if (down && (key == SDLK_TAB || key == SDLK_RETURN || key == SDLK_KP_ENTER)) {
                const engine::Scene& scene = engine.ActiveScene();
                if (key == SDLK_TAB)
                    focus.Move(scene, (e.key.keysym.mod & KMOD_SHIFT) ? -1 : 1);
                else if (!e.key.repeat) {
                    engine::SceneObject* focused = focus.Current(scene);
                    if (recorder && focused) recorder->Clicked(*focused, now);
                    focus.Press(scene);
                }
                break;
            }
            const std::string name = SDL_GetKeyName(key);
            keyboard.OnKey(name, down);
            // The window's names are the engine's; keys the game never asks about are let by.
            engine::Input::SetKeyHeld(name, down);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || io.WantCaptureMouse ||
                OnImGuiWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)))
                break;
            if (e.button.button == SDL_BUTTON_LEFT)
                PointerDown(-1, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            PointerMove(-1, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            if (e.button.button == SDL_BUTTON_LEFT)
                PointerUp(-1, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const Vec2 size = WindowSize();
            const float x = e.tfinger.x * size.x, y = e.tfinger.y * size.y;
            if (e.type == SDL_FINGERDOWN && !OnImGuiWindow(x, y))
                PointerDown(e.tfinger.fingerId, x, y);
            if (e.type == SDL_FINGERMOTION) PointerMove(e.tfinger.fingerId, x, y);
            if (e.type == SDL_FINGERUP) PointerUp(e.tfinger.fingerId, x, y);
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            controller.OnAxis(e.caxis.axis, e.caxis.value);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            controller.OnButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default:
            break;
    }
}

bool GameWindow::State::AdvertisingClosable() const {
    const engine::LocalAdvertising* ads = engine::LocalAdvertising::Current();
    if (!ads || !ads->FullScreenOpen()) return false;
    const bool rewarded = ads->RewardedOpen();
    return !rewarded || (rewardedOpenedAt >= 0 && WallSeconds() - rewardedOpenedAt >= 5.0);
}

void GameWindow::State::DrawAdvertising() {
    engine::LocalAdvertising* ads = engine::LocalAdvertising::Current();
    if (!ads) return;
    const Vec2 size = WindowSize();
    ImDrawList* list = ImGui::GetForegroundDrawList();
    // A full-screen advertisement covers the banner too.
    if (ads->BannerShown() && !ads->FullScreenOpen()) {
        const float h = engine::kBannerStripHeight * engine::render::UiScale(size);
        list->AddRectFilled(ImVec2(0, size.y - h), ImVec2(size.x, size.y),
                            IM_COL32(40, 40, 40, 230));
        list->AddText(ImVec2(12, size.y - h * 0.5f - 7), IM_COL32(230, 230, 230, 255),
                      "Advertisement (banner placeholder)");
    }
    adCloseMin = adCloseMax = ImVec2(0, 0);
    if (!ads->FullScreenOpen()) {
        rewardedOpenedAt = -1;
        return;
    }
    const bool rewarded = ads->RewardedOpen();
    if (rewardedOpenedAt < 0) rewardedOpenedAt = WallSeconds();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(size.x, size.y));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(15, 15, 20, 250));
    ImGui::Begin(
        "##advertisement", nullptr,
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::SetCursorPos(ImVec2(size.x * 0.5f - 120, size.y * 0.45f));
    ImGui::Text(rewarded ? "Rewarded video (placeholder)" : "Advertisement (placeholder)");
    ImGui::SetCursorPos(ImVec2(size.x * 0.5f - 120, size.y * 0.45f + 70));
    ImGui::TextDisabled("Return or Escape closes it when allowed");
    ImGui::SetCursorPos(ImVec2(size.x * 0.5f - 120, size.y * 0.45f + 30));
    // A rewarded video can be closed only after it has played for five seconds.
    const double left = rewarded ? 5.0 - (WallSeconds() - rewardedOpenedAt) : 0.0;
    if (left > 0) {
        ImGui::Text("Reward in %d s", static_cast<int>(left) + 1);
    } else if (scripted) {
        ImGui::TextDisabled("The scenario closes it");
    } else {
        if (ImGui::Button("Close", ImVec2(120, 36))) CloseAdvertisement();
        adCloseMin = ImGui::GetItemRectMin();
        adCloseMax = ImGui::GetItemRectMax();
    }
    ImGui::End();
    ImGui::PopStyleColor();
}

void GameWindow::State::DrawScene(const engine::Scene& scene, int w, int h, float scale) {
    const int sw = std::max(1, static_cast<int>(static_cast<float>(w) * scale));
    const int sh = std::max(1, static_cast<int>(static_cast<float>(h) * scale));
    if (scale >= 1 || (sw == w && sh == h)) {
        if (sceneTarget) FreeSceneTarget();
        lastStats = renderer->Draw(scene, w, h);
        return;
    }
    if (sw != sceneWidth || sh != sceneHeight) {
        FreeSceneTarget();
        glGenTextures(1, &sceneColour);
        glBindTexture(GL_TEXTURE_2D, sceneColour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sw, sh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, sw, sh);
        glGenFramebuffers(1, &sceneTarget);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            // Drawn at full size instead; said once, the target is not tried again this size.
            engine::Log::Warning("window: no smaller target for the 3D view; drawn at full size");
            FreeSceneTarget();
        }
        sceneWidth = sw;
        sceneHeight = sh;
    }
    if (!sceneTarget) {
        lastStats = renderer->Draw(scene, w, h);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneTarget);
    lastStats = renderer->Draw(scene, sw, sh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneTarget);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
}

bool GameWindow::State::DrawFrame(engine::Engine& engine, const std::string& screenshot) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    const engine::Scene& scene = engine.ActiveScene();
    {
        PROFILE_SCOPE("draw scene");
        // The player's graphics settings, applied on the frame after they changed.
        renderer->Light().shadows =
            engine::PersistentStore::GetInt(player_settings::kShadows, 1) != 0;
        DrawScene(
            scene, w, h,
            std::clamp(engine::PersistentStore::GetFloat(player_settings::kResolutionScale, 1),
                       0.5f, 1.0f));
    }
    PROFILE_SCOPE("draw ui and present");
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    const Vec2 size = WindowSize();
    ui->Draw(scene, size, focus.Current(scene));
    ui->DrawMinimap(size);
    DrawAdvertising();
    debug.Draw(engine, lastStats);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    const bool shot = screenshot.empty() || engine::render::WriteScreenshot(screenshot, w, h);
    if (!screenshot.empty() && shot) engine::Log::Info("screenshot: wrote " + screenshot);
    SDL_GL_SwapWindow(window);
    return shot;
}

// Accepts web addresses whatever the case of their scheme. Eight characters are enough to hold the
// longer of the two schemes, and the length test refuses that scheme with nothing behind it.
bool OpensOnDesktop(std::string_view url) {
    const auto lower = [](std::string_view text) {
        std::string out(text);
        // tolower is undefined for negative values, which plain char can give for bytes above 127.
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string start = lower(url.substr(0, 8));
    const bool web = start.rfind("https://", 0) == 0 || start.rfind("http://", 0) == 0;
    // A control character could end the address early in whatever parses it next.
    const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
        // Without the cast, bytes of non-English text could be negative and pass for control
        // characters.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    return web && clean && url.size() > 8;
}

GameWindow::GameWindow(std::unique_ptr<State> state) : mState(std::move(state)) {
    // SDL hands the address to the desktop's opener directly, without a shell.
    engine::Application::SetURLOpener([](const std::string& url) {
        if (!OpensOnDesktop(url)) {
            engine::Log::Warning("window: not opening \"" + url +
                                 "\": only web addresses are opened");
            return;
        }
        if (SDL_OpenURL(url.c_str()) != 0)
            engine::Log::Warning("window: cannot open \"" + url + "\" (" + SDL_GetError() + ")");
    });
}

std::unique_ptr<GameWindow> GameWindow::Open(const WindowSettings& settings, std::string& whyNot) {
#ifndef __EMSCRIPTEN__
    // Without a display SDL would try every driver; a missing DISPLAY says enough.
    const char* driver = SDL_getenv("SDL_VIDEODRIVER");
    if (!driver && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        whyNot = "no display";
        return nullptr;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        whyNot = std::string("no display (") + SDL_GetError() + ")";
        return nullptr;
    }
#ifdef __EMSCRIPTEN__
    // SDL would wait inside its calls (SDL_Delay) by unwinding to the browser, which this build
    // cannot: the browser's frame callback is the only place the program gives control back.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
    // WebGL 2; the window is the page's canvas, at the size the page's style gives it.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    const char* glslVersion = "#version 300 es";
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    const char* glslVersion = "#version 330";
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    auto state = std::make_unique<State>();
    state->settings = settings;
    state->window = SDL_CreateWindow(
        "Robotruck", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width,
        settings.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!state->window) {
        whyNot = std::string("cannot open a window (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
        return nullptr;
    }
    state->context = SDL_GL_CreateContext(state->window);
    if (!state->context) {
        whyNot = std::string("no OpenGL 3.3 context (") + SDL_GetError() + ")";
        SDL_DestroyWindow(state->window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GL_MakeCurrent(state->window, state->context);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // the debug panel keeps no file
    ImGui::StyleColorsDark();
    state->ui.emplace();  // adds the fonts before the backend builds the atlas
    ImGui_ImplSDL2_InitForOpenGL(state->window, state->context);
    ImGui_ImplOpenGL3_Init(glslVersion);
    state->renderer.emplace();
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    engine::Log::Info(std::string("window: OpenGL ") + (version ? version : "?") + " on " +
                      (renderer ? renderer : "?"));
    return std::unique_ptr<GameWindow>(new GameWindow(std::move(state)));
}

GameWindow::~GameWindow() {
    engine::Application::SetURLOpener(nullptr);
    engine::Audio::CloseDevice();
    mState->FreeSceneTarget();
    mState->renderer.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    mState->ui.reset();
    ImGui::DestroyContext();
    mState->controller.CloseAll();
    SDL_GL_DeleteContext(mState->context);
    SDL_DestroyWindow(mState->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

ScenarioHooks GameWindow::Hooks(ScenarioHooks base) {
    State* state = mState.get();
    // The same hit test and tap as the player's pointer, laid out on the window as drawn.
    base.clickButton = [state](const std::string& path) {
        return engine::ClickButtonAt(path, engine::render::LayoutScreen(state->WindowSize()));
    };
    return base;
}

void GameWindow::Start(engine::Engine& engine, const RunOptions& options, ScenarioPlayer* scenario,
                       RunRecorder* recorder) {
    State& s = *mState;
    // Sound starts once there is a window to play for.
    engine::Audio::OpenDevice();
    State::Running& r = s.run.emplace();
    r.engine = &engine;
    r.options = options;
    r.scenario = scenario;
    r.fixed = options.frames || options.seconds || scenario || recorder;
    r.playerRecorded = recorder && !scenario;
    r.start = engine::Time::UnscaledNow();
    r.last = WallSeconds();
    s.recorder = recorder;
    s.scripted = scenario != nullptr;
#ifdef __EMSCRIPTEN__
    gRunning = &s;
#endif
}

bool GameWindow::Frame() {
    State& s = *mState;
    State::Running& r = *s.run;
    engine::Engine& engine = *r.engine;
    const double frameStart = WallSeconds();
#ifdef __EMSCRIPTEN__
    // The browser paces the frames and gives none to a hidden page; the wall clock goes on from
    // the frame after a long gap, so a hidden page's time is not played.
    if (r.frameEnded >= 0 && frameStart - r.frameEnded > 0.25) r.last += frameStart - r.frameEnded;
#endif
    if (engine::Application::QuitRequested()) {
        r.result.quit = true;
        return false;
    }
    if (r.options.frames && r.result.frames >= *r.options.frames) return false;
    if (r.options.seconds && r.Elapsed() >= *r.options.seconds - 1e-6) return false;
    if (r.scenario && !r.scenario->ApplyDue(r.Elapsed())) {
        r.result.error = r.scenario->Error();
        return false;
    }
    s.now = r.Elapsed();
    if (s.recorder) s.recorder->BeforeInput();
    bool closed = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) s.HandleEvent(e, engine, closed);
    if (closed) {
        engine::Log::Info("window: closed");
        return false;
    }

    for (engine::TouchControl* c : engine.ActiveScene().FindComponents<engine::TouchControl>())
        c->Settle();
    if (s.recorder) s.recorder->AfterInput(s.now);

    const double now = WallSeconds();
    const float wall = static_cast<float>(std::clamp(now - r.last, 0.0, 0.1));
    r.last = now;
    if (const int steps = s.debug.FramesToStep(); steps > 0) {
        engine.Step(r.fixed ? r.options.frameTime : std::max(wall, 1e-4f));
        ++r.result.frames;
        if (r.options.afterFrame) r.options.afterFrame();
    }
    s.focus.Refresh(engine.ActiveScene());
    s.DrawFrame(engine, "");
#ifdef __EMSCRIPTEN__
    r.frameEnded = WallSeconds();
#else
    // Pacing: vertical sync when asked for, else the target frame rate (60 by default).
    const int interval = engine::Application::VSyncCount();
    if (interval != s.swapInterval) {
        SDL_GL_SetSwapInterval(interval);
        s.swapInterval = interval;
    }
    if (!r.fixed && interval == 0) {
        const int fps = engine::Application::TargetFrameRate() > 0
                            ? engine::Application::TargetFrameRate()
                            : 60;
        const double wait = 1.0 / fps - (WallSeconds() - frameStart);
        if (wait > 0) SDL_Delay(static_cast<Uint32>(wait * 1000));
    } else if (r.playerRecorded) {
        // A player is being recorded: fixed frames, but no faster than the clock.
        const double wait = r.options.frameTime - (WallSeconds() - frameStart);
        if (wait > 0) SDL_Delay(static_cast<Uint32>(wait * 1000));
    }
#endif
    return true;
}

RunResult GameWindow::Finish() {
    State& s = *mState;
    RunResult result = s.run->result;
    result.seconds = s.run->Elapsed();
    engine::Engine& engine = *s.run->engine;
    s.run.reset();
    s.recorder = nullptr;
#ifdef __EMSCRIPTEN__
    gRunning = nullptr;
#endif
    // The picture of the state the run ended in, drawn once more so the back buffer holds it.
    if (!s.settings.screenshot.empty())
        result.screenshotFailed = !s.DrawFrame(engine, s.settings.screenshot);
    return result;
}

}  // namespace app
