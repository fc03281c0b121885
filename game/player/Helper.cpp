/*
 * Writes the display and input settings of a panel group in one call; a null group is logged and
 * left alone.
 */
#include "game/player/Helper.h"

#include "engine/core/Log.h"
#include "engine/ui/PanelGroup.h"

void Helper::SetPanelGroup(engine::PanelGroup* Group, float alpha, bool interactable,
                           bool blockraycast) {
    if (!Group) {
        engine::Log::Error("Helper: no panel group to set");
        return;
    }
    Group->alpha = alpha;
    Group->interactable = interactable;
    Group->blocksRaycasts = blockraycast;
}
