#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

/// What the output mixes of one voice, as the game state has it at the end of a frame.
struct MixVoice {
    std::uint64_t id = 0;  ///< unique for the life of the service
    /// The decoded clip; shared, never changed.
    std::shared_ptr<const AudioClipData> clip;
    double position = 0;  ///< seconds into the clip
    float volume = 1;  ///< 0 to 1
    /// Whether the clip starts over at its end.
    bool loop = false;
    /// Playback speed, 1 normal.
    float pitch = 1;
    /// The bus it plays on: its volume is in `volume`; the pause holds all but the interface.
    AudioBus bus = AudioBus::Effects;
};

/// Where the audio state goes each frame: the device, or nowhere.
class AudioBackend {
public:
    /// Closes the output.
    virtual ~AudioBackend() = default;
    /// Called once per frame with the voices to hear, most important first.
    virtual void Submit(const std::vector<MixVoice>& voices, bool paused) = 0;
    /// "sdl" or "silent".
    virtual const char* Name() const = 0;
};

/// Output that drops everything: headless runs and tests.
class SilentAudioBackend final : public AudioBackend {
public:
    /// Drops the frame's voices.
    void Submit(const std::vector<MixVoice>&, bool) override {}
    /// "silent".
    const char* Name() const override { return "silent"; }
};

/// Opens the default audio device through SDL; null with `error` set when there is none.
std::unique_ptr<AudioBackend> MakeSdlAudioBackend(std::string& error);

}  // namespace engine
