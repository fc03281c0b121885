/*
 * Keeps a health count that hits lower and a heal resets, logging each change with the object's
 * name. Both methods are registered as operations, which gives message senders the name "Hit".
 */
#include "app/demo/DemoTarget.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

namespace demo {

namespace {
const bool kRegistered = engine::Registry::Component<DemoTarget>("DemoTarget")
                             .Field("health", &DemoTarget::health)
                             .Operation("Hit", &DemoTarget::Hit)
                             .Operation("Heal", &DemoTarget::Heal);
}  // namespace

void DemoTarget::Hit(int amount) {
    // Not clamped: three hits of 7 take 20 to -1.
    health -= amount;
    engine::Log::Info("DemoTarget: \"" + Object().Name() + "\" hit for " + std::to_string(amount) +
                      ", health " + std::to_string(health));
}

void DemoTarget::Heal() {
    health = 20;
    engine::Log::Info("DemoTarget: \"" + Object().Name() + "\" healed");
}

}  // namespace demo
