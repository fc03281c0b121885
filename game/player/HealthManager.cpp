/*
 * Keeps the player's health in class-wide values, so that damage can arrive without a reference to
 * the manager. ReduceInstanceHealth looks up the manager that OnStart put in Instance and passes
 * the amount to ReducePlayerHealth, which subtracts it, moves the bar and reports the loss.
 */
#include "game/player/HealthManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/fx/Tween.h"
#include "game/framework/GameManager.h"
#include "game/player/CombatEvents.h"

namespace {
const bool kRegistered = engine::Registry::Component<HealthManager>("HealthManager")
                             .Field("showCurrentHealth", &HealthManager::showCurrentHealth)
                             .Field("startHealth", &HealthManager::startHealth)
                             .Field("FG", &HealthManager::FG)
                             .Required()
                             .Field("Robot", &HealthManager::Robot)
                             .Field("Horse", &HealthManager::Horse)
                             .Field("Car", &HealthManager::Car)
                             .Operation("ReducePlayerHealth", &HealthManager::ReducePlayerHealth);
}  // namespace

void HealthManager::OnStart() {
    // A manager that starts later takes over: it overwrites the reference and refills the shared
    // health.
    Instance = engine::Ref<HealthManager>(this);
    CurrentHealth = startHealth;
    // Not (startHealth > 0), so that a value that is not a number is caught too.
    if (!(startHealth > 0)) {
        engine::Log::Error("HealthManager on \"" + Object().Path() + "\": startHealth is " +
                           std::to_string(startHealth) +
                           ", it must be above 0; the health bar will not move");
    }
}

void HealthManager::ReducePlayerHealth(float Amount) {
    // A negative amount heals and is not counted as a hurt.
    if (Amount > 0) player::NotePlayerHurt(Amount);
    CurrentHealth -= Amount;
    showCurrentHealth = CurrentHealth;
    // startHealth is the bar's divisor; the error was reported at start.
    if (startHealth > 0) {
        // With a startHealth of 100, a health of -20 fills the bar to 0 and one of 130 to 1.
        if (engine::Image* bar = FG.Get())
            engine::Tween::FillAmount(*bar, std::clamp(CurrentHealth / startHealth, 0.0f, 1.0f),
                                      kBarSeconds);
    }
    if (CurrentHealth <= 0) {
        // Every hit at or below zero reports again; the session state ignores the repeats.
        engine::Log::Info("Dead");
        Orvan::GameManager::Instance().GameLoose(0);
    }
}

bool HealthManager::ReduceInstanceHealth(float amount) {
    HealthManager* manager = Instance.Get();
    if (!manager) {
        engine::Log::Warning("Player damage of " + std::to_string(amount) +
                             " dropped: no health manager has started");
        // Tells the caller that nothing was subtracted; Health::Reduce then skips its log line and
        // its death check.
        return false;
    }
    manager->ReducePlayerHealth(amount);
    return true;
}
