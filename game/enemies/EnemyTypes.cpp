/*
 * Gives the enemies their shared vocabulary: the registered names of the two enums, a text form
 * for states and amounts, and the one test that tells them to stop fighting. Nothing here keeps
 * state; FightOver looks up the health and the game controller afresh at each call.
 */
#include "game/enemies/EnemyTypes.h"

#include <charconv>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "game/framework/Orvan_GameController.h"
#include "game/player/HealthManager.h"

namespace {
// The && registers the second enum only if the first registration yields true.
const bool kRegistered =
    engine::Registry::Enum<State>({{"Idle", State::Idle},
                                   {"Rampage", State::Rampage},
                                   {"Patrol", State::Patrol},
                                   {"Chase", State::Chase},
                                   {"Attack", State::Attack},
                                   {"Dead", State::Dead}}) &&
    engine::Registry::Enum<ColliderType>({{"RightHand", ColliderType::RightHand},
                                          {"LeftHand", ColliderType::LeftHand},
                                          {"RightKick", ColliderType::RightKick},
                                          {"LeftKick", ColliderType::LeftKick},
                                          {"Sword", ColliderType::Sword},
                                          {"Base", ColliderType::Base}});
}  // namespace

const char* StateName(State state) {
    switch (state) {
        case State::Idle:
            return "Idle";
        case State::Rampage:
            return "Rampage";
        case State::Patrol:
            return "Patrol";
        case State::Chase:
            return "Chase";
        case State::Attack:
            return "Attack";
        case State::Dead:
            return "Dead";
    }
    // Reached only by a number cast to State that matches none of its values.
    return "?";
}

namespace enemies {

std::string FormatAmount(float amount) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, amount);
    // to_chars writes no terminating zero, so the end comes from result.ptr; 32 characters hold
    // the shortest form of any float.
    return std::string(buffer, result.ptr);
}

bool FightOver(engine::Scene& scene) {
    // The health is static, so it counts only while a HealthManager exists; without one, a value
    // of 0 does not end the fight.
    if (HealthManager::Instance.Get() && HealthManager::CurrentHealth <= 0) return true;
    engine::SceneObject* controller = scene.FindWithTag("GameController");
    const auto* game = controller ? controller->GetComponent<Orvan_GameController>() : nullptr;
    return game && game->LevelEnded();
}

}  // namespace enemies
