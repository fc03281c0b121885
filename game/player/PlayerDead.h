#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class SceneObject;
}

/// The flight kit's death hook on the player's flying truck: its destruction loses the level.
class PlayerDead : public engine::Component {
public:
    /// Answers the announcement "OnDead"; `killer` is not used.
    void OnDead(engine::Ref<engine::SceneObject> killer);
    /// The same announcement made without the killer.
    void OnDeadWithoutKiller();
};
