#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

/// Gives every button of its scene a click: on its first frame it adds a listener to each
/// Button there (active or not), which plays `clip` on the interface bus when it is pressed, so
/// it sounds through the pause.
class ButtonClicks : public Component {
public:
    AudioClipRef clip;  ///< the click
    float volume = 1;  ///< 0 to 1

    /// Hooks the scene's buttons.
    void OnStart() override;
};

}  // namespace engine
