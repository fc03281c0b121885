#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

/// Points the vehicle camera on its object at whichever of `bodies` is active: one robot camera
/// and one car camera serve all three characters, as the form controllers expect.
class BodyCamera : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> bodies;  ///< the bodies it may film

    void OnUpdate() override;
};
