#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "game/framework/Scenes.h"

/// The splash scene: resets time and audio, sets the frame-rate policy, makes sure the saved
/// progress is loaded, waits and loads the next scene.
class Orvan_SplashScreen : public engine::Component {
public:
    Scenes NextScene = Scenes::SplashScreen;  ///< loaded after the wait
    float WaitTime = 0;  ///< seconds of game time the splash stays

    void OnStart() override;

private:
    engine::Routine LoadNext();
};
