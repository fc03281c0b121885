#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// A sound clip by name: a WAV file path under content/ without extension ("audio/click"), or a
/// generated tone "tone:<hertz>:<seconds>".
struct AudioClipRef {
    std::string name;
    bool Empty() const { return name.empty(); }
    friend bool operator==(const AudioClipRef&, const AudioClipRef&) = default;
};

/// A source of sound on a scene object.
class AudioSource : public Component {
public:
    AudioClipRef clip;
    float volume = 1;
    int priority = 128;
    bool loop = false;
    bool playOnAwake = false;

    void Play();
    void Stop();
    /// Plays a clip once over whatever is playing, without replacing `clip`.
    void PlayOneShot(const AudioClipRef& oneShot, float volumeScale = 1);
    /// Whether the main clip is playing (held by a global pause counts as playing).
    bool IsPlaying() const;
};

/// Engine-wide audio state.
class Audio {
public:
    /// Holds (true) or resumes (false) every source and one-shot.
    static void SetPaused(bool paused);
    static bool Paused();
    /// Plays a clip once at a world point.
    static void PlayClipAtPoint(const AudioClipRef& clip, const Vec3& point, float volume = 1);
};

}  // namespace engine
