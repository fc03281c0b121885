/*
 * Exposes the session's gameplay entry points as named component operations, each passing its call
 * straight to the GameManager instance and keeping no state of its own.
 */
#include "game/framework/OrvanDemo.h"

#include "engine/core/Registry.h"
#include "game/framework/GameManager.h"

namespace {
// The operations are registered by text name, so renaming a method here leaves the name that
// scenes refer to unchanged.
const bool kRegistered = engine::Registry::Component<OrvanDemo>("OrvanDemo")
                             .Operation("TaskComplete", &OrvanDemo::TaskComplete)
                             .Operation("GameLoose", &OrvanDemo::GameLoose)
                             .Operation("PauseTimer", &OrvanDemo::PauseTimer)
                             .Operation("ResumeTimer", &OrvanDemo::ResumeTimer)
                             .Operation("SwitchPlayer", &OrvanDemo::SwitchPlayer);
}  // namespace

void OrvanDemo::TaskComplete() {
    Orvan::GameManager::Instance().TaskComplete();
}

void OrvanDemo::GameLoose(std::int32_t index) {
    Orvan::GameManager::Instance().GameLoose(index);
}

void OrvanDemo::PauseTimer() {
    Orvan::GameManager::Instance().PauseTimer();
}

void OrvanDemo::ResumeTimer() {
    Orvan::GameManager::Instance().ResumeTimer();
}

void OrvanDemo::SwitchPlayer(std::int32_t index) {
    // The active argument is fixed to true, so this component can only ask for a character to be
    // activated.
    Orvan::GameManager::Instance().SwitchPlayer(index, true);
}
