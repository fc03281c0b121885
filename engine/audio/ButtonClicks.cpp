/*
 * Adds a click listener to the buttons found in the component's scene at start; each press looks
 * the component up again and plays its current clip and volume.
 */
#include "engine/audio/ButtonClicks.h"

#include "engine/audio/Audio.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<ButtonClicks>("ButtonClicks")
                             .Field("clip", &ButtonClicks::clip)
                             .Field("volume", &ButtonClicks::volume);
}  // namespace

void ButtonClicks::OnStart() {
    // Without a clip at this point nothing is hooked, so one set later is not heard.
    if (clip.Empty()) return;
    const Ref<ButtonClicks> self(*this);
    for (Button* button : Object().GetScene().FindComponents<Button>(true)) {
        // Through a reference: a button can outlive this component.
        button->AddListener([self] {
            if (const ButtonClicks* c = self.Get()) Audio::PlayInterface(c->clip, c->volume);
        });
    }
}

}  // namespace engine
