#include "game/player/Dead.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace {
const bool kRegistered = engine::Registry::Component<Dead>("Dead")
                             .Field("Blast", &Dead::Blast)
                             .Field("_blast", &Dead::_blast)
                             .Operation("Death", &Dead::Death);
}  // namespace

void Dead::Death(bool doBlast) {
    engine::SceneObject& self = Object();
    if (doBlast) {
        if (const engine::SceneObject* blast = Blast.Get()) {
            engine::SceneObject* copy =
                GetScene().Instantiate(*blast, self.Position(), self.Rotation());
            // Templates are kept inactive in the scene; the explosion left behind must play.
            if (copy) copy->SetActive(true);
            _blast = engine::Ref<engine::SceneObject>(copy);
        } else {
            engine::Log::Error("Dead on \"" + self.Path() + "\": Blast is not set, no explosion");
        }
        self.SetActive(false);
    }
    // A copy, so that a subscriber that subscribes again does not disturb this round.
    const std::vector<OnDead> subscribers = OnDeadDelegate;
    for (const OnDead& subscriber : subscribers)
        if (subscriber) subscriber();
}
