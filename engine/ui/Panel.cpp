#include "engine/ui/Panel.h"

#include "engine/core/Context.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PanelGroup.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<Panel>("Panel").Field("modal", &Panel::modal);

struct PanelOpenings {
    std::uint64_t count = 0;
};
}  // namespace

void Panel::OnEnable() {
    mOpenedAt = ++ContextState<PanelOpenings>().count;
}

const Panel* Panel::On(const SceneObject& object) {
    const Panel* panel = object.GetComponent<Panel>();
    return panel && panel->IsEnabled() ? panel : nullptr;
}

bool Panel::Stops(const SceneObject& object, bool inside) {
    const Panel* panel = On(object);
    // A panel whose group lets touches through (faded out, not yet shown) stops nothing.
    if (!panel || !PanelGroup::EffectiveBlocksRaycasts(object)) return false;
    return inside || panel->modal;
}

}  // namespace engine
