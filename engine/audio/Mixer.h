#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class VorbisStream;

/// Mixes the game's voices into stereo float frames for the sound device. Every voice is mixed
/// below full scale: the sum is lowered by a fixed headroom and then passes a look-ahead peak
/// limiter whose ceiling sits under full scale, so however many loud sounds meet, no sample
/// clips.
/// Streamed clips are decoded as they play and loop without a gap. Not thread-safe: the owner
/// locks around Submit and Render.
class Mixer {
public:
    /// The gain the sum of the voices gets before the limiter (-6 dB): room for a few voices
    /// at full volume before the limiter has to act.
    static constexpr float kHeadroom = 0.5f;
    /// The highest sample the limiter lets through (-1 dBFS).
    static constexpr float kCeiling = 0.891f;
    /// How fast the limiter lets go after a peak, in seconds to 1/e.
    static constexpr double kReleaseSeconds = 0.15;
    /// How far ahead the limiter looks, in frames (1 ms at 48 kHz): the mix comes out this much
    /// later, and the gain has that long to come down before a peak, rather than jumping on it.
    static constexpr std::size_t kLookahead = 48;
    /// How far the game's position of a voice and the mixer's may drift apart before the mixer
    /// jumps to the game's.
    static constexpr double kResyncSeconds = 0.2;

    /// Mixes at `deviceRate` frames per second.
    explicit Mixer(int deviceRate);
    /// Frees the stream decoders.
    ~Mixer();

    /// The voices to hear from now on, as the game has them; voices it no longer names stop.
    /// While `paused`, every voice but those on the interface bus is held.
    void Submit(const std::vector<MixVoice>& voices, bool paused);
    /// Writes `frames` stereo frames (interleaved left, right) to `out`.
    void Render(float* out, std::size_t frames);
    /// The limiter's gain now, 1 when it does not act.
    float LimiterGain() const;
    /// How many voices the mixer plays (not those played out).
    std::size_t ActiveVoices() const;

private:
    struct Stream;
    struct Playing {
        std::uint64_t id = 0;
        std::shared_ptr<const AudioClipData> clip;
        std::shared_ptr<Stream> stream;  // a streamed clip's decoder
        double cursor = 0;  // frames into the clip
        float volume = 1;  // as the game wants it
        float mixed = 1;  // as last mixed: a change of volume ramps over one block, not a click
        bool loop = false;
        float pitch = 1;
        AudioBus bus = AudioBus::Effects;
        bool finished = false;  // played out here; kept so the game's late state does not replay it
    };
    void AddVoice(Playing& p, float* out, std::size_t frames);
    static bool Frame(Playing& p, std::size_t at, std::size_t after, float& left, float& right);

    int mRate;
    void Limit(float* out, std::size_t frames);

    double mRelease;  // the limiter's release factor per frame
    float mGain = 1;  // the limiter's gain now
    // The frames waiting to come out and the gain each of them needs, in rings of the look-ahead.
    float mDelay[(kLookahead + 1) * 2] = {};
    float mNeed[kLookahead + 1] = {};
    std::size_t mRing = 0;
    bool mPaused = false;
    std::vector<Playing> mPlaying;
    std::vector<Playing> mNext;  // Submit builds the next list here, keeping its room
};

}  // namespace engine
