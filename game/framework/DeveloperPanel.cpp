/*
 * Copies one program-wide switch onto the active state of each component's panel, at start and
 * again every frame.
 */
#include "game/framework/DeveloperPanel.h"

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

namespace {
const bool kRegistered = engine::Registry::Component<DeveloperPanel>("DeveloperPanel")
                             .Field("panel", &DeveloperPanel::panel);

bool gEnabled = false;
}  // namespace

bool DeveloperPanel::Enabled() {
    return gEnabled;
}

void DeveloperPanel::SetEnabled(bool enabled) {
    gEnabled = enabled;
}

void DeveloperPanel::OnStart() {
    Apply();
}

void DeveloperPanel::OnUpdate() {
    Apply();
}

void DeveloperPanel::Apply() {
    engine::SceneObject* p = panel.Get();
    // Acts only when the panel's own state differs from the switch, so SetActive is not called
    // every frame.
    if (p && p->ActiveSelf() != gEnabled) p->SetActive(gEnabled);
}
