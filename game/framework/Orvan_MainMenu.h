#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/data/SceneManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/framework/Scenes.h"

/// The main menu: Play behind a loading bar, the rating and more-games links, help, the exit
/// dialog (also the Android back key) and the reset of every saved value.
class Orvan_MainMenu : public engine::Component {
public:
    Scenes NextScene = Scenes::SplashScreen;  ///< loaded by Play
    engine::Ref<engine::SceneObject> HelpScreen;  ///< hidden at start
    engine::Ref<engine::SceneObject> ExitDialogue;  ///< hidden at start
    engine::Ref<engine::SceneObject> Loading;  ///< shown by Play
    engine::Ref<engine::Image> Filler;  ///< the loading bar
    std::int32_t SequenceID = 0;  ///< sequence of the menu's interstitial and banner
    engine::Ref<engine::SceneObject> ResetDialogue;  ///< asks before the progress is erased
    engine::Ref<engine::Text> ResetQuestion;  ///< says what a reset loses
    /// The running load of NextScene; empty until Play. Not a scene field.
    std::shared_ptr<engine::AsyncLoad> async;

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    void PlayBtn();
    /// This application's page in the store.
    void ShowRateUs();
    /// The maker's page in the store.
    void MoreFunBtn();
    void Exit();
    /// Deletes the saved progress and every persistent key and starts a new game.
    void ResetSaveData();
    /// Opens the reset dialogue, saying which level and how many coins a reset loses. Reset
    /// erases what cannot be had back, so one stray tap never does it.
    void AskReset();
    /// The dialogue's Yes: resets and closes it.
    void ConfirmReset();

private:
    engine::Routine Play();
};
