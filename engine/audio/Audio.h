#pragma once

#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"

namespace engine {

/// Engine-wide audio state: the global pause, clips played at a point, and the output device.
/// Every call needs a running engine (otherwise an error line and nothing happens).
class Audio {
public:
    /// Holds (true) or resumes (false) every source and one-shot but those on the interface bus;
    /// a new engine starts resumed.
    static void SetPaused(bool paused);
    /// Whether sound is held by the global pause; false, without an error line, with no engine.
    static bool Paused();
    /// Plays a clip once at a world point, on a voice of its own (priority 128).
    static void PlayClipAtPoint(const AudioClipRef& clip, const Vec3& point, float volume = 1);
    /// Plays a clip once on the interface bus (a button's click): it sounds through the global
    /// pause.
    static void PlayInterface(const AudioClipRef& clip, float volume = 1);
    /// Length of a clip in seconds, loading it if needed; negative when it cannot be loaded.
    static double ClipLength(const AudioClipRef& clip);
    /// Sends the sound to the audio device (the window calls this once it is open); false,
    /// with a warning, when there is no device: sound then stays silent and keeps its state.
    static bool OpenDevice();
    /// Back to the silent output.
    static void CloseDevice();
    /// "sdl" or "silent".
    static std::string_view OutputName();
};

}  // namespace engine
