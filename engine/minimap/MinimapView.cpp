/*
 * Counts, per engine, the views created and the views enabled, and decides from the two whether
 * the minimap is drawn.
 */
#include "engine/minimap/MinimapView.h"

#include "engine/core/Context.h"
#include "engine/core/Registry.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<MinimapView>("MinimapView");

struct Views {
    int made = 0;
    int enabled = 0;
};
Views& State() {
    return ContextState<Views>();
}
}  // namespace

bool MinimapView::Shown() {
    const Views& v = State();
    return v.made == 0 || v.enabled > 0;
}

void MinimapView::OnCreate() {
    ++State().made;
}

void MinimapView::OnEnable() {
    if (mEnabled) return;
    mEnabled = true;
    ++State().enabled;
}

void MinimapView::OnDisable() {
    if (!mEnabled) return;
    mEnabled = false;
    --State().enabled;
}

void MinimapView::OnDestroy() {
    // A view destroyed while enabled must leave the enabled count too; mEnabled makes this
    // harmless if OnDisable already ran.
    OnDisable();
    --State().made;
}

}  // namespace engine
