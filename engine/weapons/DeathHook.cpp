/*
 * Counts each "OnDead" announcement, keeps the latest killer and logs the destruction, writing
 * "nothing" when the killer reference is empty.
 */
#include "engine/weapons/DeathHook.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
// A pointer to a virtual method still reaches a derived class's override.
const bool kRegistered =
    Registry::Component<DeathHook>("DeathHook").Operation("OnDead", &DeathHook::OnDead);
}  // namespace

void DeathHook::OnDead(Ref<SceneObject> killer) {
    ++mDeaths;
    mKiller = killer;
    Log::Info("DeathHook: \"" + Object().Name() + "\" destroyed by " +
              (killer ? "\"" + killer->Name() + "\"" : std::string("nothing")));
}

}  // namespace engine
