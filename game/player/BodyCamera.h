#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

/// Points the vehicle camera on its object at whichever of `bodies` is active: one robot camera
/// and one car camera serve all three characters, as the form controllers expect. Once enabled,
/// it cuts to the first body it finds: the view otherwise sweeps in from wherever the scene left
/// it, and not at all while the briefing holds the game.
class BodyCamera : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> bodies;  ///< the bodies it may film

    void OnEnable() override;
    void OnUpdate() override;

private:
    bool mCut = true;  // the first body it films after being enabled is cut to, not swept to
};
