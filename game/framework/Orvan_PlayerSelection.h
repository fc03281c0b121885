#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/data/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/framework/Scenes.h"

/// One character of the selection carousel.
struct PlayerAttributes {
    std::string Name;  ///< display name; not read by the screen
    std::string Info;  ///< shown while the character is locked
    engine::Ref<engine::SceneObject> PlayerObject;  ///< its model on the stand
    std::int32_t Speed = 0;  ///< 0 to 100
    std::int32_t Handling = 0;  ///< 0 to 100
    std::int32_t Acceleration = 0;  ///< 0 to 100
    std::int32_t Enery = 0;  ///< energy, 0 to 100
    bool Locked = false;  ///< written each time it is shown: the saved level is below LevelRequired
    std::int32_t LevelRequired = 0;  ///< saved level from which it is playable; 0 or 1: always
};

/// The user-interface pieces of the player-selection screen.
struct Selection_Elements {
    engine::Ref<engine::SceneObject> LoadingScreen;  ///< hidden at start, shown on Play
    engine::Ref<engine::Image> FillBar;  ///< loading progress
    engine::Ref<engine::Image> Speed_Bar;
    engine::Ref<engine::Image> Handling_Bar;
    engine::Ref<engine::Image> Acceleration_Bar;
    engine::Ref<engine::Image> Energy;
    engine::Ref<engine::Text> InfoText;  ///< lock information of the shown character
    engine::Ref<engine::Button> PlayBtn;  ///< interactable only for an unlocked character
    engine::Ref<engine::SceneObject> NextBtn;
    engine::Ref<engine::SceneObject> PrevBtn;
};

/// The player-selection screen: a carousel of three characters with stat bars and locks; Play
/// stores the choice and loads the next scene behind a loading bar.
class Orvan_PlayerSelection : public engine::Component {
public:
    Scenes PreviousScene = Scenes::SplashScreen;  ///< loaded by Back
    Scenes NextScene = Scenes::SplashScreen;  ///< loaded after Play
    Selection_Elements Selection_UI;
    std::vector<PlayerAttributes> Players;  ///< carousel order; exactly three
    std::int32_t SequenceID = 0;  ///< interstitial when the screen opens
    bool LoadingSequence = false;  ///< the loading screen requests its own interstitial first
    std::int32_t LoadingSequenceID = 0;
    engine::Ref<engine::SceneObject> SpawnPosition;  ///< the stand
    /// The running load of NextScene; empty until Play. Not a scene field.
    std::shared_ptr<engine::AsyncLoad> async;
    std::int32_t current = 0;  ///< index of the shown character

    void OnStart() override;
    void OnUpdate() override;

    void Previous();
    void Next();
    void PlayLevel();
    void BackBtn();
    /// Shows the character at `current`: model, bars, lock, navigation; remembers the index.
    void GetPlayerInfo();

private:
    engine::Routine LevelStart();
};
