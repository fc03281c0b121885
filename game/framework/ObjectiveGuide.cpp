#include "game/framework/ObjectiveGuide.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <typeinfo>

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/minimap/MinimapMarker.h"
#include "game/framework/GameTutorial.h"
#include "game/framework/Orvan_GameController.h"

namespace {

using engine::SceneObject;

// The game's own types are above this library; they are known here by their registered names.
bool HasComponentNamed(const SceneObject& object, std::string_view name) {
    for (const auto& c : object.Components()) {
        const engine::Component& component = *c;
        if (const engine::TypeInfo* info = engine::Registry::Find(typeid(component));
            info && info->Name() == name)
            return true;
    }
    return false;
}

// A monster that has died stays in the scene for its fall.
bool Dead(const SceneObject& object) {
    for (const auto& c : object.Components()) {
        const engine::Component& component = *c;
        const engine::TypeInfo* info = engine::Registry::Find(typeid(component));
        const engine::ComponentField* field = info ? info->FindField("isDead") : nullptr;
        if (!field) continue;
        engine::WriteContext context{[](const SceneObject&) { return engine::Json(); }};
        const engine::Json value = field->write(*c, context);
        if (value.is_boolean() && value.get<bool>()) return true;
    }
    return false;
}

bool OpenTarget(const SceneObject& object) {
    if (!object.ActiveInHierarchy()) return false;
    // The game hides a mark from the minimap once its task is done.
    if (const auto* marker = object.GetComponent<engine::MinimapMarker>();
        marker && !marker->IsShown())
        return false;
    const bool task = object.Tag() == "Enemy" || HasComponentNamed(object, "RescueAI") ||
                      HasComponentNamed(object, "ResuePointCollision");
    return task && !Dead(object);
}

void Nearest(SceneObject& object, const engine::Vec3& from, SceneObject*& best, float& bestD) {
    if (!object.ActiveInHierarchy()) return;
    if (OpenTarget(object)) {
        const float d = glm::length(object.Position() - from);
        if (d < bestD) {
            best = &object;
            bestD = d;
        }
    }
    for (SceneObject* child : object.Children()) Nearest(*child, from, best, bestD);
}

// Walked by hand, as Nearest is: the guide runs every frame and allocates nothing.
bool TrainingRuns(const SceneObject& object) {
    if (!object.ActiveInHierarchy()) return false;
    if (const GameTutorial* tutorial = object.GetComponent<GameTutorial>();
        tutorial && tutorial->IsActiveAndEnabled() &&
        static_cast<std::size_t>(std::max(tutorial->x, 0)) <= tutorial->Instruction.size())
        return true;
    for (const SceneObject* child : object.Children())
        if (TrainingRuns(*child)) return true;
    return false;
}

}  // namespace

SceneObject* ObjectiveGuideTarget(const Orvan_GameController& controller,
                                  const engine::Vec3& from) {
    const Level_Data* level = controller.CurrentLevelData();
    if (!level || controller.LevelEnded()) return nullptr;
    // FinishCount counts the objectives presented: the current one is the last presented.
    const std::int32_t k = controller.FinishCount - 1;
    if (k < 0 || static_cast<std::size_t>(k) >= level->Objectives.size()) return nullptr;
    if (SceneObject* point = level->Objectives[static_cast<std::size_t>(k)].FinishPoint.Get();
        point && point->ActiveInHierarchy())
        return point;
    SceneObject* root = level->LevelObject.Get();
    if (!root) return nullptr;
    // A training's steps are the objective: its own messages show the way.
    if (TrainingRuns(*root)) return nullptr;
    SceneObject* best = nullptr;
    float bestD = std::numeric_limits<float>::infinity();
    Nearest(*root, from, best, bestD);
    return best;
}
