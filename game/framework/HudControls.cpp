/*
 * Picks the control set that fits the body now out and hides the others. Each late update derives
 * the form afresh from which bodies are active, so no switching event has to be caught. The form
 * is also remembered for Shown(), with a special case at the end of a level.
 */
#include "game/framework/HudControls.h"

#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "game/framework/Orvan_GameController.h"

namespace {
using C = HudControls;
const bool kRegistered = engine::Registry::Component<C>("HudControls")
                             .Field("Robots", &C::Robots)
                             .Field("Trucks", &C::Trucks)
                             .Field("FlyingTrucks", &C::FlyingTrucks)
                             .Field("RobotControls", &C::RobotControls)
                             .Field("TruckControls", &C::TruckControls)
                             .Field("FlightControls", &C::FlightControls);

// Empty references are skipped, and a body under an inactive parent counts as not out.
bool AnyOut(const std::vector<engine::Ref<engine::SceneObject>>& bodies) {
    for (const auto& body : bodies)
        if (const engine::SceneObject* b = body.Get(); b && b->ActiveInHierarchy()) return true;
    return false;
}

void Show(const engine::Ref<engine::PanelGroup>& group, bool shown) {
    engine::PanelGroup* g = group.Get();
    if (!g) return;
    if (shown)
        g->Show();
    else
        g->Hide();
}
}  // namespace

void HudControls::OnStart() {
    mController = GetScene().FindComponent<Orvan_GameController>();
}

HudForm HudControls::Form() const {
    // The flying truck takes off from the truck, so while both are out it is the one flown.
    if (AnyOut(FlyingTrucks)) return HudForm::Flying;
    if (AnyOut(Trucks)) return HudForm::Truck;
    if (AnyOut(Robots)) return HudForm::Robot;
    return HudForm::None;
}

void HudControls::OnLateUpdate() {
    const Orvan_GameController* controller = mController.Get();
    // Without a controller the level counts as running, and the bodies alone decide.
    const HudForm form = controller && controller->LevelEnded() ? HudForm::None : Form();
    // Once the level has ended form is None and mShown keeps its last value: a player who was
    // flying still reads as Flying while the controls are hidden. During a running level None is
    // stored as well.
    if (form != HudForm::None || !controller || !controller->LevelEnded()) mShown = form;
    Show(RobotControls, form == HudForm::Robot);
    Show(TruckControls, form == HudForm::Truck);
    // SetActive is called on a change only, not on each frame.
    if (engine::SceneObject* flight = FlightControls.Get();
        flight && flight->ActiveSelf() != (form == HudForm::Flying))
        flight->SetActive(form == HudForm::Flying);
}
