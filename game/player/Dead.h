#pragma once

#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class SceneObject;
}

/// Destruction of a scene object that leaves an explosion behind. Death is wired into the
/// scene's event lists; code that must hear of it subscribes to OnDeadDelegate.
class Dead : public engine::Component {
public:
    /// A subscriber to the destruction: no arguments, no result.
    using OnDead = std::function<void()>;

    engine::Ref<engine::SceneObject> Blast;  ///< template of the explosion left behind
    /// Called after each destruction step, in subscription order (not serialised).
    std::vector<OnDead> OnDeadDelegate;
    engine::Ref<engine::SceneObject> _blast;  ///< the explosion made by the last Death(true)

    /// With `doBlast`: leaves a copy of Blast at this object's placement and deactivates the
    /// object. Either way, then calls the subscribers.
    void Death(bool doBlast);
};
