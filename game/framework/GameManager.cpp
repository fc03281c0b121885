/*
 * Holds the run's shared game state and passes gameplay events on to the controller of the active
 * scene. The instance lives in the engine's context, while the controller is looked up by tag
 * again on each call, so no pointer to it outlives a scene change. Without a controller the state
 * changes here still happen and the call ends with an error line.
 */
#include "game/framework/GameManager.h"

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/framework/Orvan_GameController.h"
#include "game/framework/Orvan_SaveLoad.h"
#include "game/framework/SaveData.h"

namespace Orvan {

namespace {
GameManager& Storage() {
    return engine::ContextState<GameManager>();
}

// The gameplay controller of the active scene; outside a gameplay scene there is none, which is
// a clear error rather than a crash.
Orvan_GameController* FindController() {
    if (engine::Engine::Exists()) {
        if (engine::SceneObject* object =
                engine::Engine::Get().ActiveScene().FindWithTag("GameController")) {
            if (auto* controller = object->GetComponent<Orvan_GameController>()) return controller;
        }
    }
    engine::Log::Error("No gameplay controller found on an object tagged GameController !");
    return nullptr;
}
}  // namespace

GameManager& GameManager::Instance() {
    return Storage();
}

void GameManager::TaskComplete() {
    // The count drops before the controller is called, so OnLevelCheck runs with the new value: 2
    // becomes 1, while 0 stays 0 and is still checked.
    if (Objectives >= 1) --Objectives;
    engine::Log::Info("Task Completed");
    if (Orvan_GameController* controller = FindController()) controller->OnLevelCheck(0);
}

void GameManager::GameLoose(std::int32_t reasonIndex) {
    if (GameStatus == "Loose") {
        engine::Log::Warning("Game loose being called multiple times !");
        return;
    }
    // Set before the controller is called, so a further GameLoose during OnLevelCheck stops at the
    // test above.
    GameStatus = "Loose";
    if (engine::Engine::Exists()) {
        if (engine::SceneObject* flying =
                engine::Engine::Get().ActiveScene().FindWithTag("FlyingControl"))
            flying->SetActive(false);
    }
    if (Orvan_GameController* controller = FindController()) controller->OnLevelCheck(reasonIndex);
}

void GameManager::SwitchPlayer(std::int32_t index, bool active) {
    if (Orvan_GameController* controller = FindController())
        controller->SwitchPlayer(index, active);
}

void GameManager::PauseTimer() {
    if (Orvan_GameController* controller = FindController()) controller->TimerPaused = true;
}

void GameManager::ResumeTimer() {
    if (Orvan_GameController* controller = FindController()) controller->TimerPaused = false;
}

void InitializeGame() {
    SaveData::Instance = std::make_unique<SaveData>();
    Orvan_SaveLoad::LoadProgress();
    // Set last, so the flag stays false until LoadProgress has returned.
    GameManager::Instance().Initialized = true;
}

}  // namespace Orvan
