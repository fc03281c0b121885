/*
 * Runs the main menu: it sets game time and sound going, hides the dialogs and loads the next
 * scene behind a progress bar. The routine started by Play stores its load in async, and OnUpdate
 * reads that each frame to fill the bar. A reset takes two steps: AskReset shows what would be
 * lost, then ConfirmReset erases it through Orvan_SaveLoad and puts the player's settings back.
 */
#include "game/framework/Orvan_MainMenu.h"

#include "engine/audio/Audio.h"
#include "engine/core/Application.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "game/framework/GameManager.h"
#include "game/framework/GameSettings.h"
#include "game/framework/MenuSupport.h"
#include "game/framework/Orvan_AdsManager.h"
#include "game/framework/Orvan_SaveLoad.h"
#include "game/framework/PlayerSettings.h"
#include "game/framework/PlayerTexts.h"
#include "game/framework/SaveData.h"

namespace {
using C = Orvan_MainMenu;
const bool kRegistered = engine::Registry::Component<C>("Orvan_MainMenu")
                             .Field("NextScene", &C::NextScene)
                             .Field("HelpScreen", &C::HelpScreen)
                             .Field("ExitDialogue", &C::ExitDialogue)
                             .Field("Loading", &C::Loading)
                             .Field("Filler", &C::Filler)
                             .Field("SequenceID", &C::SequenceID)
                             .Field("ResetDialogue", &C::ResetDialogue)
                             .Field("ResetQuestion", &C::ResetQuestion)
                             .Operation("PlayBtn", &C::PlayBtn)
                             .Operation("ShowRateUs", &C::ShowRateUs)
                             .Operation("MoreFunBtn", &C::MoreFunBtn)
                             .Operation("Exit", &C::Exit)
                             .Operation("ResetSaveData", &C::ResetSaveData)
                             .Operation("AskReset", &C::AskReset)
                             .Operation("ConfirmReset", &C::ConfirmReset);
}  // namespace

void Orvan_MainMenu::OnCreate() {
    Orvan_AdsManager::ShowInterstitial(SequenceID, "Main Menu");
    Orvan_AdsManager::ShowBanner(SequenceID, "Main Menu");
}

void Orvan_MainMenu::OnStart() {
    // A paused game freezes both time and audio, so the menu sets them itself instead of relying
    // on how the last scene ended.
    engine::Time::SetScale(1);
    engine::Audio::SetPaused(false);
    if (!Orvan::GameManager::Instance().Initialized) Orvan::InitializeGame();
    menus::SetActive(HelpScreen, false);
    menus::SetActive(ExitDialogue, false);
    menus::SetActive(ResetDialogue, false);
}

void Orvan_MainMenu::OnUpdate() {
    if (menus::BackKeyHeld()) menus::SetActive(ExitDialogue, true);
    // Called every frame, also before Play, when async is still empty.
    menus::ShowLoadProgress(async, Filler);
}

void Orvan_MainMenu::PlayBtn() {
    StartRoutine(Play());
}

engine::Routine Orvan_MainMenu::Play() {
    menus::SetActive(Loading, true);
    // Lets a frame pass with the loading panel active before the load begins.
    co_await engine::Wait::NextFrame();
    async = engine::SceneManager::LoadAsync(SceneName(NextScene));
    const engine::AsyncLoad* load = async.get();
    // The condition holds a bare pointer, so async must keep owning this load until it is done.
    co_await engine::Wait::Until([load] { return load->IsDone(); });
}

void Orvan_MainMenu::ShowRateUs() {
    const GameSettings& settings = GameSettings::Current();
    menus::OpenAddress(settings.StoreDetailsUrl(engine::Application::Identifier()),
                       "the store's page of this game");
}

void Orvan_MainMenu::MoreFunBtn() {
    const GameSettings& settings = GameSettings::Current();
    menus::OpenAddress(settings.StoreDeveloperUrl(settings.developerName),
                       "the store's page of the maker");
}

void Orvan_MainMenu::Exit() {
    engine::Application::Quit();
}

// The new record must exist before LoadProgress, which works on SaveData::Instance. With the old
// file moved away, LoadProgress finds none and writes the fresh record as a new save.
void Orvan_MainMenu::ResetSaveData() {
    SaveData::Instance.reset();
    Orvan_SaveLoad::DeleteProgress();
    SaveData::Instance = std::make_unique<SaveData>();
    Orvan_SaveLoad::LoadProgress();
}

void Orvan_MainMenu::AskReset() {
    const SaveData* save = SaveData::Instance.get();
    // A record at level 4 with 250 coins passes "4" and "250"; with no record the question names
    // level 1 and 0 coins.
    if (engine::Text* question = ResetQuestion.Get())
        question->text = Say(PlayerText::ResetQuestion, {std::to_string(save ? save->Level : 1),
                                                         std::to_string(save ? save->Coins : 0)});
    menus::SetActive(ResetDialogue, true);
}

void Orvan_MainMenu::ConfirmReset() {
    // A reset erases progress, not how the player likes the game to sound and feel.
    const player_settings::Values settings = player_settings::Read();
    // DeleteProgress also empties the whole persistent store, so the settings have to be read
    // before this call and written after it.
    ResetSaveData();
    player_settings::Write(settings);
    menus::SetActive(ResetDialogue, false);
}
