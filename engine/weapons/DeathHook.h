#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

/// The flight kit's death hook: answers the announcement "OnDead" (carrying the object that
/// caused the destruction) sent to its object. This one logs the destruction and remembers the
/// killer; a game derives from it (registered with it as base) to decide what a destruction
/// means.
class DeathHook : public Component {
public:
    /// Called by the "OnDead" announcement; `killer` may be empty.
    virtual void OnDead(Ref<SceneObject> killer);
    /// Announcements received.
    int DeathCount() const { return mDeaths; }
    /// The killer named by the last announcement, or empty.
    Ref<SceneObject> Killer() const { return mKiller; }

private:
    int mDeaths = 0;
    Ref<SceneObject> mKiller;
};

}  // namespace engine
