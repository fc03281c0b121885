/*
 * Keeps the program-wide settings and requests in one AppState taken from the context, which the
 * static methods read and write. Quitting also involves the Engine when one exists, and held keys
 * are not stored here but pass to and from Input after a check of their name.
 */
#include "engine/core/Application.h"

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Keys.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr const char* kDefaultIdentifier = "com.orvan.robotruck";

// Starting values hold until a setter runs; -1 as the frame rate stands for the platform default.
struct AppState {
    std::vector<std::string> openedURLs;
    std::function<void(const std::string&)> opener;
    bool quitRequested = false;
    std::string identifier = kDefaultIdentifier;
    Platform platform = Platform::Desktop;
    int targetFrameRate = -1;
    int vSyncCount = 1;
};

AppState& State() {
    return ContextState<AppState>();
}
}  // namespace

void Application::OpenURL(std::string_view url) {
    AppState& s = State();
    // The address is recorded and logged before the opener runs, so both happen even with no
    // opener set. The opener gets the stored string, not the caller's view.
    s.openedURLs.emplace_back(url);
    Log::Info("Open URL: " + std::string(url));
    if (s.opener) s.opener(s.openedURLs.back());
}

// Gives out the live list rather than a copy, so a later OpenURL shows up in it and may move its
// entries.
const std::vector<std::string>& Application::OpenedURLs() {
    return State().openedURLs;
}

void Application::SetURLOpener(std::function<void(const std::string&)> opener) {
    State().opener = std::move(opener);
}

void Application::Quit() {
    // The flag is kept apart from the engine's own, so a request made before an engine exists is
    // not lost. QuitRequested answers true if either one is set.
    State().quitRequested = true;
    if (Engine::Exists()) Engine::Get().RequestQuit();
}

bool Application::QuitRequested() {
    return State().quitRequested || (Engine::Exists() && Engine::Get().QuitRequested());
}

const std::string& Application::Identifier() {
    return State().identifier;
}

void Application::SetIdentifier(std::string id) {
    State().identifier = std::move(id);
}

Platform Application::RunningPlatform() {
    return State().platform;
}

void Application::SetPlatform(Platform platform) {
    State().platform = platform;
}

std::string_view PlatformName(Platform platform) {
    // Any value other than Android reads as "desktop".
    return platform == Platform::Android ? "android" : "desktop";
}

int Application::TargetFrameRate() {
    return State().targetFrameRate;
}

void Application::SetTargetFrameRate(int fps) {
    // Zero and other negative values all mean "the platform default".
    State().targetFrameRate = fps > 0 ? fps : -1;
}

int Application::VSyncCount() {
    return State().vSyncCount;
}

void Application::SetVSyncCount(int count) {
    if (count < 0 || count > 4) {
        Log::Error("vertical sync count " + std::to_string(count) + " is outside 0..4");
        // The earlier count stays in force: after 1, a call with 5 still leaves 1.
        return;
    }
    State().vSyncCount = count;
}

namespace {
// A misspelt key ("LeftShift") would never be held: say so instead of staying silent.
bool CheckKeyName(std::string_view key) {
    if (IsKeyName(key)) return true;
    Log::Error("unknown key name \"" + std::string(key) + "\"");
    return false;
}
}  // namespace

bool Application::IsKeyHeld(std::string_view key) {
    if (!CheckKeyName(key)) return false;
    const auto& keys = Input::Frame().keys;
    const auto it = keys.find(key);
    // A valid key with no entry in the snapshot counts as not held.
    return it != keys.end() && it->second.held;
}

void Application::SetKeyHeld(std::string_view key, bool held) {
    if (CheckKeyName(key)) Input::SetKeyHeld(key, held);
}

}  // namespace engine
