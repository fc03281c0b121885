#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class AudioSource;
}

/// Footstep sounds, played by the foot-contact events of the walk and run animations.
class FootStep : public engine::Component {
public:
    float volume = 0;  ///< of the footstep source
    engine::AudioClipRef RightFootClip;
    engine::AudioClipRef LeftFootClip;
    engine::Ref<engine::AudioSource> Source;  ///< made on the first frame

    void OnStart() override;
    /// Plays the right-foot clip once over whatever is playing; silent without a clip.
    void RightFoot();
    /// The same with the left-foot clip.
    void LeftFoot();
};
