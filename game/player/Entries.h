#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PanelGroup.h"

namespace player {

/// Entry `index` of the scene array `array`, or null with one error line naming the owner, the
/// array and the index when the index is outside it or the entry was left empty. The callers
/// stop their operation on null: the arrays come from the scene and are indexed by the character
/// and level numbers, which the scene has to cover.
template <class T>
T* Entry(const engine::Component& owner, const std::vector<engine::Ref<T>>& list, const char* array,
         std::int64_t index) {
    // Called every frame: the message is only built when there is one to write.
    const auto where = [&] {
        return owner.Type().Name() + " on \"" + owner.Object().Path() + "\": ";
    };
    if (index < 0 || index >= static_cast<std::int64_t>(list.size())) {
        engine::Log::Error(where() + array + " has no entry " + std::to_string(index) + " (" +
                           std::to_string(list.size()) + " entries)");
        return nullptr;
    }
    T* item = list[static_cast<std::size_t>(index)].Get();
    if (!item)
        engine::Log::Error(where() + "entry " + std::to_string(index) + " of " + array +
                           " is not set");
    return item;
}

/// Activates or deactivates an object that may be unset.
inline void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}

/// Shows a panel group that may be unset (opacity 1, interactable, takes input).
inline void Show(const engine::Ref<engine::PanelGroup>& group) {
    if (engine::PanelGroup* g = group.Get()) g->Show();
}
/// Hides a panel group that may be unset (opacity 0, not interactable, no input).
inline void Hide(const engine::Ref<engine::PanelGroup>& group) {
    if (engine::PanelGroup* g = group.Get()) g->Hide();
}
/// Activates or deactivates the object of a panel group that may be unset.
inline void SetPanelActive(const engine::Ref<engine::PanelGroup>& group, bool active) {
    if (engine::PanelGroup* g = group.Get()) g->Object().SetActive(active);
}

/// Puts `object` where `placement` is, position and rotation.
inline void PlaceAt(engine::SceneObject& object, const engine::SceneObject& placement) {
    object.SetPositionAndRotation(placement.Position(), placement.Rotation());
}

/// The character index the player chose ("ActivePlayerNo"; 0 when never stored).
std::int32_t ActivePlayerNo();

}  // namespace player
