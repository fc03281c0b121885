/*
 * Shows the selectable characters one at a time and starts the next scene with the chosen one.
 * Everything turns on the index current: Previous and Next move it, and GetPlayerInfo then redraws
 * the model, bars, lock and arrows from it. PlayLevel hands the index to the GameManager and
 * starts LevelStart, whose load is kept in async for OnUpdate to show as progress.
 */
#include "game/framework/Orvan_PlayerSelection.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/data/PersistentStore.h"
#include "game/framework/GameManager.h"
#include "game/framework/MenuSupport.h"
#include "game/framework/Orvan_AdsManager.h"
#include "game/framework/SaveData.h"

namespace {
using engine::Registry;
using C = Orvan_PlayerSelection;
using P = PlayerAttributes;
using E = Selection_Elements;
// The && chain makes one initializer register both records and then the component that holds them.
// async is not registered, being run-time state and not scene data.
const bool kRegistered = Registry::Record<P>("PlayerAttributes")
                             .Field("Name", &P::Name)
                             .Field("Info", &P::Info)
                             .Field("PlayerObject", &P::PlayerObject)
                             .Field("Speed", &P::Speed)
                             .Field("Handling", &P::Handling)
                             .Field("Acceleration", &P::Acceleration)
                             .Field("Enery", &P::Enery)
                             .Field("Locked", &P::Locked)
                             .Field("LevelRequired", &P::LevelRequired) &&
                         Registry::Record<E>("Selection_Elements")
                             .Field("LoadingScreen", &E::LoadingScreen)
                             .Field("FillBar", &E::FillBar)
                             .Field("Speed_Bar", &E::Speed_Bar)
                             .Field("Handling_Bar", &E::Handling_Bar)
                             .Field("Acceleration_Bar", &E::Acceleration_Bar)
                             .Field("Energy", &E::Energy)
                             .Field("InfoText", &E::InfoText)
                             .Field("PlayBtn", &E::PlayBtn)
                             .Field("NextBtn", &E::NextBtn)
                             .Field("PrevBtn", &E::PrevBtn) &&
                         Registry::Component<C>("Orvan_PlayerSelection")
                             .Field("PreviousScene", &C::PreviousScene)
                             .Field("NextScene", &C::NextScene)
                             .Field("Selection_UI", &C::Selection_UI)
                             .Field("Players", &C::Players)
                             .Field("SequenceID", &C::SequenceID)
                             .Field("LoadingSequence", &C::LoadingSequence)
                             .Field("LoadingSequenceID", &C::LoadingSequenceID)
                             .Field("SpawnPosition", &C::SpawnPosition)
                             .Field("current", &C::current)
                             .Operation("Previous", &C::Previous)
                             .Operation("Next", &C::Next)
                             .Operation("PlayLevel", &C::PlayLevel)
                             .Operation("BackBtn", &C::BackBtn);

// Stats run from 0 to 100 and the bar takes a fraction, so a stat of 75 fills it to 0.75.
void SetFill(const engine::Ref<engine::Image>& bar, std::int32_t stat) {
    if (engine::Image* image = bar.Get()) image->SetFillAmount(static_cast<float>(stat) / 100.0f);
}
}  // namespace

void Orvan_PlayerSelection::OnStart() {
    engine::Time::SetScale(1);
    engine::Audio::SetPaused(false);
    menus::SetActive(Selection_UI.LoadingScreen, false);
    if (!Orvan::GameManager::Instance().Initialized) Orvan::InitializeGame();
    GetPlayerInfo();
    Orvan_AdsManager::ShowInterstitial(SequenceID, "Player Selection");
}

// Redraws the whole screen from current, so it must be called after every change of that index. An
// index outside Players is logged and leaves the screen, the lock and the stored index as they
// were.
void Orvan_PlayerSelection::GetPlayerInfo() {
    if (current < 0 || static_cast<std::size_t>(current) >= Players.size()) {
        // Previous and Next are hidden at the ends; only a scene with fewer characters gets here.
        engine::Log::Error("Player->" + std::to_string(current) +
                           " has not been assigned in the inspector !");
        return;
    }
    engine::SceneObject* stand = SpawnPosition.Get();
    for (std::size_t i = 0; i < Players.size(); ++i) {
        engine::SceneObject* model = Players[i].PlayerObject.Get();
        if (!model) continue;
        // The loop visits all models, so the one shown before is switched off in the same pass
        // that switches the new one on.
        model->SetActive(static_cast<std::int32_t>(i) == current);
        // Hidden models are moved too; without a stand each model keeps its own position.
        if (stand) model->SetPosition(stand->Position());
    }
    PlayerAttributes& shown = Players[static_cast<std::size_t>(current)];
    SetFill(Selection_UI.Speed_Bar, shown.Speed);
    SetFill(Selection_UI.Handling_Bar, shown.Handling);
    SetFill(Selection_UI.Acceleration_Bar, shown.Acceleration);
    SetFill(Selection_UI.Energy, shown.Enery);

    // Without a save record the player counts as being at level 1, so characters requiring level 0
    // or 1 stay open.
    const std::int32_t saved = SaveData::Instance ? SaveData::Instance->Level : 1;
    // Reaching the required level is enough: with LevelRequired 5, a saved level of 4 locks the
    // character and 5 opens it. The result is worked out anew at each showing, so a Locked value
    // set in the scene has no effect here.
    shown.Locked = saved < shown.LevelRequired;
    if (engine::Text* info = Selection_UI.InfoText.Get())
        info->text = shown.Locked ? shown.Info : std::string();
    // The lock takes effect through this flag; PlayLevel does not look at Locked.
    if (engine::Button* play = Selection_UI.PlayBtn.Get()) play->interactable = !shown.Locked;

    menus::SetActive(Selection_UI.PrevBtn, current != 0);
    // Written for three characters: Next shows at 0 and 1 and is hidden at 2. A longer carousel
    // needs this condition changed as well as more entries in Players.
    menus::SetActive(Selection_UI.NextBtn, current == 0 || current == 1);
    // Stored at each showing, not at Play, so a locked character that is merely viewed is
    // remembered too.
    engine::PersistentStore::SetInt("ActivePlayerNo", current);
}

// Neither this nor Next clamps the index; the range is kept by GetPlayerInfo hiding the arrow at
// each end.
void Orvan_PlayerSelection::Previous() {
    --current;
    GetPlayerInfo();
}

void Orvan_PlayerSelection::Next() {
    ++current;
    GetPlayerInfo();
}

void Orvan_PlayerSelection::PlayLevel() {
    Orvan::GameManager& gm = Orvan::GameManager::Instance();
    gm.SessionStatus = 1;
    gm.CurrentPlayer = current;
    // Takes the model off the stand before the loading screen comes up.
    if (current >= 0 && static_cast<std::size_t>(current) < Players.size())
        menus::SetActive(Players[static_cast<std::size_t>(current)].PlayerObject, false);
    menus::SetActive(Selection_UI.LoadingScreen, true);
    StartRoutine(LevelStart());
}

engine::Routine Orvan_PlayerSelection::LevelStart() {
    if (LoadingSequence) {
        Orvan_AdsManager::ShowInterstitial(LoadingSequenceID, "Loading Screen");
        // Holds the load back for three seconds after the interstitial is requested; with
        // LoadingSequence off, loading starts at once.
        co_await engine::Wait::Seconds(3);
    }
    async = engine::SceneManager::LoadAsync(SceneName(NextScene));
    const engine::AsyncLoad* load = async.get();
    // The routine resumes when the load reports done; async must go on owning it until then,
    // because the condition captures only a bare pointer.
    co_await engine::Wait::Until([load] { return load->IsDone(); });
}

void Orvan_PlayerSelection::OnUpdate() {
    menus::ShowLoadProgress(async, Selection_UI.FillBar);
}

void Orvan_PlayerSelection::BackBtn() {
    // Loads directly, without the loading screen or async.
    LoadScene(PreviousScene);
}
