/*
 * Plays the pick-up of a person in two phases. A collision with the player starts the screen fade,
 * schedules FadeOut by name and hides the map marker; FadeOut then swaps the objects and uncovers
 * the screen. The index read in OnStart decides which figure appears.
 */
#include "game/missions/RescueAI.h"

#include "engine/core/Registry.h"
#include "engine/data/PersistentStore.h"
#include "engine/physics/Collision.h"
#include "game/missions/ScreenFader.h"

namespace {
using C = RescueAI;
const bool kRegistered = engine::Registry::Component<C>("RescueAI")
                             .Field("ResueMan1", &C::ResueMan1)
                             .Field("ResueMan2", &C::ResueMan2)
                             .Field("ResueMan3", &C::ResueMan3)
                             .Field("parkingPoint", &C::parkingPoint)
                             .Field("Arrow", &C::Arrow)
                             .Field("activePalyerIndex", &C::activePalyerIndex)
                             .Field("item", &C::item)
                             .Operation("FadeOut", &C::FadeOut);

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}
}  // namespace

void RescueAI::OnStart() {
    // With no key stored this picks character 0; a change of the key after this read is not
    // noticed here.
    activePalyerIndex = engine::PersistentStore::GetInt("ActivePlayerNo", 0);
}

void RescueAI::OnCollisionEnter(const engine::Collision& collision) {
    const engine::SceneObject* other = collision.object.Get();
    if (!other || !other->CompareTag("Player")) return;
    // Every touch in the covered second repeats this; the swap sets absolute states only.
    if (ScreenFader* fader = ScreenFader::Find(*this)) fader->FadeIn();
    // The fade in takes 0.5 s and the swap waits 1 s, which leaves half a second of margin.
    Invoke("FadeOut", 1);
    if (engine::MinimapMarker* marker = item.Get()) marker->Hide();
}

void RescueAI::FadeOut() {
    Object().SetActive(false);
    switch (activePalyerIndex) {
        case 0:
            SetActive(ResueMan1, true);
            break;
        case 1:
            SetActive(ResueMan2, true);
            break;
        case 2:
            SetActive(ResueMan3, true);
            break;
        // An index other than 0 to 2 shows no figure, but the rescue point below still opens.
        default:
            break;
    }
    SetActive(parkingPoint, true);
    SetActive(Arrow, false);
    // Comes last, so the objects are swapped before the screen starts to clear.
    if (ScreenFader* fader = ScreenFader::Find(*this)) fader->FadeOut();
}
