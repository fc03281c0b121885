#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

/// A source of sound on a scene object. Sound runs on unscaled time (a time scale of 0 does not
/// hold it; the global pause does). Disabling or destroying the source stops its sounds.
class AudioSource : public Component {
public:
    AudioClipRef clip;  ///< the main clip, played by Play()
    float volume = 1;  ///< 0 to 1; read while playing
    int priority = 128;  ///< 0 (most important) to 256; the least important go silent first
    bool loop = false;  ///< the main clip starts over at its end; read while playing
    bool playOnAwake = false;  ///< Play() each time the source is enabled
    /// Playback speed of its sounds, 1 normal, 0.1 to 4 (higher is faster and higher in
    /// pitch); read while playing.
    float pitch = 1;
    /// The mixer bus its sounds play on (music, effects or interface); read while playing.
    AudioBus bus = AudioBus::Effects;

    /// Plays the main clip from its start (restarting it if it plays). A clip that cannot be
    /// loaded is an error line, once per clip name.
    void Play();
    /// Stops the main clip and every one-shot of this source.
    void Stop();
    /// Plays a clip once over whatever is playing, without replacing `clip`; `volumeScale`
    /// multiplies the source's volume.
    void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1);
    /// Whether the main clip is playing (held by a global pause counts as playing).
    bool IsPlaying() const;
    /// Seconds into the main clip; 0 when it does not play.
    double PlaybackTime() const;

    /// Plays when playOnAwake.
    void OnEnable() override;
    /// Stops every sound of the source.
    void OnDisable() override;
    /// Stops every sound of the source.
    void OnDestroy() override;
};

}  // namespace engine
