/*
 * Combines the flags and opacity of nested groups for one object. The three Effective functions
 * share one walk from the object up to its root and store nothing, so a change to a group shows at
 * the next query. Show and Hide set all three fields together and are registered as operations, so
 * event lists can call them.
 */
#include "engine/ui/PanelGroup.h"

#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<PanelGroup>("PanelGroup")
                             .Field("alpha", &PanelGroup::alpha)
                             .Field("interactable", &PanelGroup::interactable)
                             .Field("blocksRaycasts", &PanelGroup::blocksRaycasts)
                             .Operation("Show", &PanelGroup::Show)
                             .Operation("Hide", &PanelGroup::Hide);

// Calls fn on every enabled group from `object` up to the root; stops when fn returns false.
template <class Fn>
bool AllGroupsAbove(const SceneObject& object, Fn&& fn) {
    // The object's own groups count too. With no enabled group on the way the result is true, so
    // ungrouped controls stay usable.
    for (const SceneObject* o = &object; o; o = o->Parent())
        for (const auto& c : o->Components())
            if (const auto* group = dynamic_cast<const PanelGroup*>(c.get()))
                if (group->IsEnabled() && !fn(*group)) return false;
    return true;
}
}  // namespace

void PanelGroup::Show() {
    alpha = 1;
    interactable = true;
    blocksRaycasts = true;
}

void PanelGroup::Hide() {
    alpha = 0;
    interactable = false;
    blocksRaycasts = false;
}

float PanelGroup::EffectiveAlpha(const SceneObject& object) {
    float product = 1;
    AllGroupsAbove(object, [&](const PanelGroup& g) {
        product *= g.alpha;
        // Returning true keeps the walk going to the root, so that every factor is included: 0.5
        // inside 0.5 gives 0.25.
        return true;
    });
    return product;
}

bool PanelGroup::EffectiveInteractable(const SceneObject& object) {
    return AllGroupsAbove(object, [](const PanelGroup& g) { return g.interactable; });
}

bool PanelGroup::EffectiveBlocksRaycasts(const SceneObject& object) {
    return AllGroupsAbove(object, [](const PanelGroup& g) { return g.blocksRaycasts; });
}

}  // namespace engine
