#pragma once

#include "engine/core/Math.h"

namespace engine {
class SceneObject;
}
class Orvan_GameController;

/// What the guide points the player to for the controller's current objective: its finish
/// point while that is up; else the nearest of the level's open targets as seen from `from`
/// (a monster or truck still alive, a person still to rescue, the rescue point to bring them
/// to). Null without a level, while the level's training runs (its steps are the objective)
/// and once the level has ended.
engine::SceneObject* ObjectiveGuideTarget(const Orvan_GameController& controller,
                                          const engine::Vec3& from);
