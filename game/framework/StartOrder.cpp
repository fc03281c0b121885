// The game's one start-order table: the first-frame set-ups that must come in an order, in that
// order. "*" stands for every component type not listed, which set themselves up in scene order.
// A type goes here, with the reason beside it, when its set-up reads what another's set-up
// writes; everything else stays out of the table. A name that is not a registered component
// type is an error line when the engine starts.
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace {
const bool kStartOrder = engine::Registry::SetStartOrderTable({
    "*",  // every other component, the gameplay controller among them
    // Reads the start flags the gameplay controller copied from the level record in its own
    // set-up, to choose the first form.
    "TransformManager",
});
}  // namespace
