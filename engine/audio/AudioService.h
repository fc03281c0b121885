#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneSystem.h"

namespace engine {

/// The kinds of voice the service keeps: Main is a source's own clip, OneShot a clip played
/// over it, AtPoint a clip played at a world point.
enum class VoiceKind { Main, OneShot, AtPoint };

/// One playing sound as the service keeps it.
struct AudioVoiceInfo {
    /// Unique for the life of the service.
    std::uint64_t id = 0;
    /// What started the voice.
    VoiceKind kind = VoiceKind::Main;
    std::string clip;  ///< the clip's name
    double position = 0;  ///< seconds into the clip
    double length = 0;  ///< seconds
    float volume = 1;  ///< as mixed now, 0 to 1
    /// The source's priority, 0 (most important) to 256; 128 for AtPoint voices.
    int priority = 128;
    /// Whether it starts over at its end.
    bool loop = false;
    /// The bus it plays on.
    AudioBus bus = AudioBus::Effects;
    Handle source;  ///< the AudioSource of a Main or OneShot voice
    Vec3 point{0};  ///< where an AtPoint voice plays
};

/// The engine-wide audio service: the state of every source, one-shot and clip played at a
/// point. It advances on unscaled time at the start of each frame, holds everything but the
/// interface bus while paused, and hands the audible voices to its output at the end of the
/// frame. Music carries over a change of scene: a music-bus source that starts the clip another
/// one was playing when it went away, in the same half second, goes on from where that was.
/// The music bus follows the stored "Settings.MusicVolume", the effects and interface
/// buses "Settings.EffectsVolume" (0 to 1, 1 when unset), read again whenever the store changes.
class AudioService final : public FrameHooks {
public:
    /// Voices mixed at once; the least important (highest priority value, then the newest) go
    /// silent beyond this, while their state keeps advancing.
    static constexpr std::size_t kMaxAudibleVoices = 32;

    /// Silent output, unpaused, no voices.
    AudioService();
    /// Drops every voice and the output.
    ~AudioService() override;

    /// The service of the running engine, or null.
    static AudioService* Get();

    /// The stored setting for the music bus's volume.
    static constexpr const char* kMusicVolumeKey = "Settings.MusicVolume";
    /// The stored setting for the effects and interface buses' volume.
    static constexpr const char* kEffectsVolumeKey = "Settings.EffectsVolume";

    /// Holds (true) or resumes (false) every voice but the interface's.
    void SetPaused(bool paused) { mPaused = paused; }
    /// Whether every voice is held.
    bool Paused() const { return mPaused; }

    /// The clip, loaded once and kept; null (with one error line per name) when it fails.
    std::shared_ptr<const AudioClipData> Clip(const AudioClipRef& clip);

    /// Starts (or restarts) the source's main clip.
    void PlayMain(AudioSource& source);
    /// Adds a one-shot of `clip` to the source.
    void PlayOneShot(AudioSource& source, const AudioClipRef& clip, float volumeScale);
    /// Plays `clip` once on a voice of its own, on `bus`.
    void PlayAtPoint(const AudioClipRef& clip, const Vec3& point, float volume,
                     AudioBus bus = AudioBus::Effects);
    /// A bus's volume, 0 to 1, as the settings have it.
    float BusVolume(AudioBus bus) const { return mBus[static_cast<int>(bus)]; }
    /// Stops the source's main clip, and its one-shots too when `oneShots`.
    void StopSource(const AudioSource& source, bool oneShots);
    /// Whether the source's main clip is playing (or held by the pause).
    bool IsPlaying(const AudioSource& source) const;
    /// Seconds into the source's main clip; 0 when it does not play.
    double PlaybackTime(const AudioSource& source) const;

    /// Every voice, in the order started.
    std::vector<AudioVoiceInfo> Voices() const;
    /// The voices the output mixes now, most important first.
    std::vector<AudioVoiceInfo> AudibleVoices() const;

    /// Switches to the SDL output; false (keeping the present one) when it cannot open.
    bool OpenDevice(std::string& error);
    /// Switches to the silent output.
    void CloseDevice();
    /// "sdl" or "silent".
    const char* OutputName() const { return mBackend->Name(); }

    /// Advances every voice by the frame's unscaled time, unless paused.
    void SampleInput() override;
    /// Hands the audible voices to the output.
    void EndOfFrame() override;

private:
    struct Voice {
        std::uint64_t id = 0;
        VoiceKind kind = VoiceKind::Main;
        const std::string* name = nullptr;  // the clip cache's key: a voice copies no text
        std::shared_ptr<const AudioClipData> clip;
        double position = 0;
        Ref<AudioSource> source;
        float volume = 1;  // AtPoint: the volume; OneShot: the scale of the source's volume
        Vec3 point{0};
        AudioBus bus = AudioBus::Effects;  // an AtPoint voice's; a source's voices take its own
    };
    using ClipEntry = std::pair<const std::string, std::shared_ptr<const AudioClipData>>;
    // The clip's cache entry, loading it the first time (its data null when that failed);
    // null for no clip. Entries stay for the service's life.
    const ClipEntry* Entry(const AudioClipRef& clip);
    AudioVoiceInfo Describe(const Voice& v) const;
    void Mix(const Voice& v, float& volume, bool& loop) const;
    void Advance(double seconds);
    void Audible(std::vector<const Voice*>& order) const;
    AudioBus BusOf(const Voice& v) const;
    void ReadSettings();
    void Carry(const Voice& v);

    std::vector<Voice> mVoices;
    std::unordered_map<std::string, std::shared_ptr<const AudioClipData>> mClips;
    std::unique_ptr<AudioBackend> mBackend;
    std::vector<MixVoice> mSubmit;
    std::vector<const Voice*> mAudible;  // this frame's, kept so that a frame allocates nothing
    std::uint64_t mNextId = 1;
    bool mPaused = false;
    float mBus[kAudioBusCount] = {1, 1, 1};
    std::uint64_t mSettingsRevision = ~std::uint64_t{0};
    // The music that went away last, for the next scene's music to go on from.
    struct Carried {
        const std::string* clip = nullptr;
        double position = 0;
        double at = -1;  // mClock when it stopped; negative for none
        Handle source;
    };
    Carried mCarried;
    double mClock = 0;  // unscaled seconds the service has run
};

}  // namespace engine
