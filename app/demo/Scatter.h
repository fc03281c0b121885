#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace demo {

/// Scatters copies of a template around its object at random places on start, logging each,
/// so that a run shows what its seed chose.
class Scatter : public engine::Component {
public:
    int count = 3;  ///< pieces to place
    float radius = 4;  ///< metres around the object
    engine::Ref<engine::SceneObject> piece;  ///< the template copied; empty: positions only

    void OnStart() override;
};

}  // namespace demo
