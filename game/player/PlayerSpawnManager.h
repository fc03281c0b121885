#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

/// Stand-alone placement of a body at a level's start, by the same rule as TransformManager.
class PlayerSpawnManager : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> playerPositions;  ///< placement per level index
    engine::Ref<engine::SceneObject> activePlayer;  ///< the body placed last

    /// Puts `Player` at entry `currentLevel` and remembers it; level index 1 leaves it inactive.
    void SetPlayerInitailPosition(engine::SceneObject* Player, std::int32_t currentLevel);
    /// Activates the body placed last.
    void ActiveCurrentPlayer();
};
