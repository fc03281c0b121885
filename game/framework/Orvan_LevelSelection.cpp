/*
 * Lets the player pick a level and loads the next scene for it. At start the buttons under
 * LevelsPanel are gathered in hierarchy order, and LevelsInit then opens or closes each by its
 * position, so CacheButtons has to run first. A choice goes into the shared GameManager, and the
 * LevelStart routine puts the running load into `async`. OnUpdate hands that same member to the
 * progress bar every frame, which is how the routine and the bar stay connected.
 */
#include "game/framework/Orvan_LevelSelection.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "game/framework/GameManager.h"
#include "game/framework/MenuSupport.h"
#include "game/framework/Orvan_AdsManager.h"
#include "game/framework/SaveData.h"

namespace {
using C = Orvan_LevelSelection;
// Runs during static initialization, so registering needs no call from elsewhere. The strings are
// separate from the C++ names: renaming a member leaves its registered name as it was.
const bool kRegistered = engine::Registry::Component<C>("Orvan_LevelSelection")
                             .Field("PreviousScene", &C::PreviousScene)
                             .Field("NextScene", &C::NextScene)
                             .Field("Locked", &C::Locked)
                             .Field("PlayableLevels", &C::PlayableLevels)
                             .Field("LoadingScreen", &C::LoadingScreen)
                             .Field("LevelsPanel", &C::LevelsPanel)
                             .Field("LevelsContent", &C::LevelsContent)
                             .Field("FillBar", &C::FillBar)
                             .Field("ButtonClick", &C::ButtonClick)
                             .Field("SequenceID", &C::SequenceID)
                             .Field("LoadingSequence", &C::LoadingSequence)
                             .Field("LoadingSequenceID", &C::LoadingSequenceID)
                             .Field("description", &C::description)
                             .Field("descriptionGO", &C::descriptionGO)
                             .Field("descriptionText", &C::descriptionText)
                             .Field("LevelButtons", &C::LevelButtons)
                             .Operation("PlayLevel", &C::PlayLevel)
                             .Operation("startGamePlay", &C::startGamePlay)
                             .Operation("BackBtn", &C::BackBtn);

// Walks depth first, an object's own buttons before those of its children, and this order becomes
// the level order. An inactive object drops out with its whole subtree, and later buttons move up:
// with the second of three inactive, the third lands at position 1.
void CollectButtons(engine::SceneObject& object, std::vector<engine::Ref<engine::Button>>& out) {
    if (!object.ActiveInHierarchy()) return;
    for (engine::Button* button : object.GetComponents<engine::Button>()) out.emplace_back(button);
    for (engine::SceneObject* child : object.Children()) CollectButtons(*child, out);
}
}  // namespace

void Orvan_LevelSelection::OnStart() {
    engine::Time::SetScale(1);
    engine::Audio::SetPaused(false);
    menus::SetActive(LoadingScreen, false);
    if (!Orvan::GameManager::Instance().Initialized) Orvan::InitializeGame();
    CacheButtons();
    LevelsInit();
    // Takes the overlay off the first level whatever LevelsInit decided; where the loop has
    // already hidden it, the second call changes nothing.
    HideLock(0);
    Orvan_AdsManager::ShowInterstitial(SequenceID, "Level Selection");
}

// Appends without clearing. LevelButtons is also a registered field, so entries set in the scene
// would keep the first positions.
void Orvan_LevelSelection::CacheButtons() {
    if (engine::SceneObject* panel = LevelsPanel.Get()) CollectButtons(*panel, LevelButtons);
}

void Orvan_LevelSelection::HideLock(std::size_t level) {
    engine::SceneObject* content = LevelsContent.Get();
    // The order matters: the null and range tests must pass before the child at `level` may be
    // indexed. `level` counts from 0 here, while the message counts from 1.
    if (!content || level >= content->Children().size() ||
        content->Children()[level]->Children().empty()) {
        // The layout promises a lock overlay per level; a missing one is the scene's mistake.
        engine::Log::Error("Level->" + std::to_string(level + 1) +
                           " has no lock overlay under LevelsContent in the inspector !");
        return;
    }
    content->Children()[level]->Children().front()->SetActive(false);
}

void Orvan_LevelSelection::LevelsInit() {
    // Without a save record progress counts as level 1, so with Locked on only the first position
    // can open.
    const std::int32_t saved = SaveData::Instance ? SaveData::Instance->Level : 1;
    for (std::size_t i = 0; i < LevelButtons.size(); ++i) {
        engine::Button* button = LevelButtons[i].Get();
        // An empty reference is skipped but still uses up its position, so the levels after it
        // keep their numbers.
        if (!button) continue;
        // Signed, so that a zero or negative limit closes every level instead of wrapping to a
        // huge unsigned number.
        const auto position = static_cast<std::int64_t>(i);
        const bool playable = position < PlayableLevels;
        // Both limits apply with the lock on. With 6 playable levels, a saved level of 3 opens
        // positions 0 to 2, and a saved level of 9 opens 0 to 5 only.
        if (Locked) {
            button->interactable = false;
            if (position < saved && playable) {
                button->interactable = true;
                HideLock(i);
            }
        } else if (playable) {
            button->interactable = true;
            HideLock(i);
        } else {
            button->interactable = false;
        }
    }
}

void Orvan_LevelSelection::PlayLevel(std::int32_t level) {
    Orvan::GameManager& gm = Orvan::GameManager::Instance();
    gm.CurrentLevel = level;
    gm.SessionStatus = 1;
    menus::SetActive(LoadingScreen, true);
    StartRoutine(LevelStart());
}

// Writes neither CurrentLevel nor SessionStatus, so the load goes ahead with what GameManager
// already holds.
void Orvan_LevelSelection::startGamePlay() {
    menus::SetActive(descriptionGO, false);
    menus::SetActive(LoadingScreen, true);
    StartRoutine(LevelStart());
}

engine::Routine Orvan_LevelSelection::LevelStart() {
    if (LoadingSequence) {
        Orvan_AdsManager::ShowInterstitial(LoadingSequenceID, "Loading Screen");
        co_await engine::Wait::Seconds(3);
    }
    async = engine::SceneManager::LoadAsync(SceneName(NextScene));
    // `async` owns the load and the lambda holds only a raw pointer, so the member must keep this
    // load until the wait ends.
    const engine::AsyncLoad* load = async.get();
    co_await engine::Wait::Until([load] { return load->IsDone(); });
}

void Orvan_LevelSelection::OnUpdate() {
    if (menus::BackKeyHeld()) LoadScene(PreviousScene);
    menus::ShowLoadProgress(async, FillBar);
}

void Orvan_LevelSelection::BackBtn() {
    LoadScene(PreviousScene);
}
