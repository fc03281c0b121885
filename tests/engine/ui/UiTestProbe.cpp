/*
 * Registers the probe's operations under text names, so a press list can call them by name.
 */
#include "UiTestProbe.h"

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

namespace uitest {

void PressProbe::Pick(engine::Ref<engine::SceneObject> v) {
    calls.push_back("Pick(" + (v ? v->Name() : std::string("none")) + ")");
}

namespace {
// Initialising this constant performs the registration, so it is done before any test body runs.
const bool kRegistered = engine::Registry::Component<PressProbe>("PressProbe")
                             .Operation("Hit", &PressProbe::Hit)
                             .Operation("AddInt", &PressProbe::AddInt)
                             .Operation("AddFloat", &PressProbe::AddFloat)
                             .Operation("Say", &PressProbe::Say)
                             .Operation("Flag", &PressProbe::Flag)
                             .Operation("Pick", &PressProbe::Pick);
}

}  // namespace uitest
