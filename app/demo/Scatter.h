#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace demo {

/// Scatters copies of a prefab (or a template object) around its object at random places on
/// start, logging each, so that a run shows what its seed chose.
class Scatter : public engine::Component {
public:
    int count = 3;  ///< pieces to place
    float radius = 4;  ///< metres around the object
    std::string prefab;  ///< the prefab copied; empty: the piece below
    engine::Ref<engine::SceneObject> piece;  ///< the template copied when no prefab is named

    void OnStart() override;
};

}  // namespace demo
