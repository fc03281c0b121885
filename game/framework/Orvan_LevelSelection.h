#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/data/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/framework/Scenes.h"

/// The level-selection screen: one button per level, open by the saved progress (or by the
/// playable count with the progress lock off); a choice loads the next scene behind a loading
/// bar. Back and the Android back key return at once.
class Orvan_LevelSelection : public engine::Component {
public:
    Scenes PreviousScene = Scenes::SplashScreen;  ///< loaded by Back and the Android back key
    Scenes NextScene = Scenes::SplashScreen;  ///< loaded after a choice
    bool Locked = false;  ///< true: levels open by saved progress; false: the playable ones
    std::int32_t PlayableLevels = 6;  ///< levels that can be opened at all, from the first
    engine::Ref<engine::SceneObject> LoadingScreen;  ///< hidden at start, shown on a choice
    engine::Ref<engine::SceneObject> LevelsPanel;  ///< holds the level buttons
    engine::Ref<engine::SceneObject> LevelsContent;  ///< one child per level; its first child locks
    engine::Ref<engine::Image> FillBar;  ///< loading progress
    engine::Ref<engine::AudioSource> ButtonClick;  ///< not read here
    std::int32_t SequenceID = 0;  ///< interstitial when the screen opens
    bool LoadingSequence = false;  ///< the loading screen requests its own interstitial first
    std::int32_t LoadingSequenceID = 0;
    std::vector<std::string> description;  ///< not read here
    engine::Ref<engine::SceneObject> descriptionGO;  ///< hidden by startGamePlay
    engine::Ref<engine::Text> descriptionText;  ///< not read here
    /// The buttons found under LevelsPanel at set-up; position i is level i + 1.
    std::vector<engine::Ref<engine::Button>> LevelButtons;
    /// The running load of NextScene; empty until a choice. Not a scene field.
    std::shared_ptr<engine::AsyncLoad> async;

    void OnStart() override;
    void OnUpdate() override;

    /// Starts level `level` (counted from 1).
    void PlayLevel(std::int32_t level);
    /// Closes the description and loads with the level already chosen.
    void startGamePlay();
    void BackBtn();

private:
    void CacheButtons();
    void LevelsInit();
    void HideLock(std::size_t level);
    engine::Routine LevelStart();
};
