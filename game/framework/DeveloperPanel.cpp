/*
 * Keeps a panel's active state equal to one switch held in the engine's context, which all panels
 * there share; it is compared at start and in each frame, so a flip shows at the next update.
 */
#include "game/framework/DeveloperPanel.h"

#include "engine/core/Context.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

namespace {
const bool kRegistered = engine::Registry::Component<DeveloperPanel>("DeveloperPanel")
                             .Field("panel", &DeveloperPanel::panel);

struct Switch {
    bool enabled = false;
};
bool& Switched() {
    return engine::ContextState<Switch>().enabled;
}
}  // namespace

bool DeveloperPanel::Enabled() {
    return Switched();
}

void DeveloperPanel::SetEnabled(bool enabled) {
    Switched() = enabled;
}

void DeveloperPanel::OnStart() {
    Apply();
}

void DeveloperPanel::OnUpdate() {
    Apply();
}

void DeveloperPanel::Apply() {
    engine::SceneObject* p = panel.Get();
    // Calls SetActive only on a difference, so unchanged frames do not touch the panel.
    if (p && p->ActiveSelf() != Switched()) p->SetActive(Switched());
}
