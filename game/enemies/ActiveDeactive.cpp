/*
 * Logs a line when its object enters or leaves view, and changes nothing else in the scene.
 */
#include "game/enemies/ActiveDeactive.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"

namespace {
const bool kRegistered = engine::Registry::Component<ActiveDeactive>("ActiveDeactive");
}  // namespace

void ActiveDeactive::OnBecameVisible() {
    engine::Log::Info("Visible");
}

void ActiveDeactive::OnBecameInvisible() {
    engine::Log::Info("Invisible");
}
