/*
 * Prepares a run at the splash scene: global time, audio and frame settings come first, then the
 * shared initialisation if it has not happened yet, and last a routine that waits and loads the
 * configured scene.
 */
#include "game/framework/Orvan_SplashScreen.h"

#include "engine/audio/Audio.h"
#include "engine/core/Application.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "game/framework/GameManager.h"

namespace {
using C = Orvan_SplashScreen;
const bool kRegistered = engine::Registry::Component<C>("Orvan_SplashScreen")
                             .Field("NextScene", &C::NextScene)
                             .Field("WaitTime", &C::WaitTime);
}  // namespace

void Orvan_SplashScreen::OnStart() {
    // The wait in LoadNext counts game time, so a scale of zero left over from a paused scene
    // would keep it from ending.
    engine::Time::SetScale(1);
    engine::Audio::SetPaused(false);
    engine::Application::SetTargetFrameRate(300);
    engine::Application::SetVSyncCount(0);
    if (!Orvan::GameManager::Instance().Initialized) Orvan::InitializeGame();
    StartRoutine(LoadNext());
}

engine::Routine Orvan_SplashScreen::LoadNext() {
    co_await engine::Wait::Seconds(WaitTime);
    LoadScene(NextScene);
}
