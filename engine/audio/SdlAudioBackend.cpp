// The sound device through SDL. The frame loop hands over the voices it wants heard; SDL's
// audio thread mixes them with its own play cursors, which follow the game's positions unless
// they drift apart (a hitch, a restart), when they jump to the game's position.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/audio/AudioBackend.h"

namespace engine {

namespace {
constexpr int kDeviceRate = 48000;
// Game positions move once per frame, while the device takes blocks of 1024 frames, about 21 ms at
// 48000, so the two clocks differ slightly all the time. Jumping at each small gap would be heard
// as clicks.
constexpr double kResyncSeconds = 0.2;

// Two threads meet here: the caller of Submit and SDL's audio thread in Mix. mMutex guards
// mPlaying and mPaused, the state they share.
class SdlAudioBackend final : public AudioBackend {
public:
    bool Open(std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        // Set before the device is opened, so the destructor shuts the subsystem down even when
        // opening fails below.
        mSubsystem = true;
        SDL_AudioSpec want{};
        want.freq = kDeviceRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudioBackend::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to the device's own format behind this.
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (mDevice == 0) {
            error = SDL_GetError();
            return false;
        }
        // SDL opens a device paused; the callback starts running from this call.
        SDL_PauseAudioDevice(mDevice, 0);
        return true;
    }

    ~SdlAudioBackend() override {
        // Closing waits for the audio thread, so nothing below is used after this.
        if (mDevice != 0) SDL_CloseAudioDevice(mDevice);
        if (mSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void Submit(const std::vector<MixVoice>& voices, bool paused) override {
        // Held for the whole rebuild, so Mix sees either the old list or the new one. Voices
        // absent from the submission end simply by not being carried over.
        std::lock_guard lock(mMutex);
        mPaused = paused;
        std::vector<Playing> next;
        next.reserve(voices.size());
        for (const MixVoice& v : voices) {
            // The sample rate is a divisor further down, so it must be above 0.
            if (!v.clip || v.clip->sampleRate <= 0) continue;
            // Matching is by id and not by clip: a restarted sound arrives as a new voice with a
            // new id and so gets a fresh cursor.
            auto it = std::find_if(mPlaying.begin(), mPlaying.end(),
                                   [&](const Playing& p) { return p.id == v.id; });
            Playing p;
            if (it != mPlaying.end()) {
                p = *it;
                const double length = v.clip->Seconds();
                const double at = p.cursor / v.clip->sampleRate;
                double drift = std::fabs(at - v.position);
                // Near the loop point the two positions can lie on either side of the seam. In a 2
                // s clip, 1.95 and 0.05 differ by 1.9, but the way round is only 0.1, which needs
                // no jump.
                if (v.loop && length > 0) drift = std::min(drift, length - drift);
                if (drift > kResyncSeconds && !p.finished)
                    p.cursor = v.position * v.clip->sampleRate;
            } else {
                p.id = v.id;
                p.clip = v.clip;
                p.cursor = v.position * v.clip->sampleRate;
            }
            p.volume = v.volume;
            p.loop = v.loop;
            p.pitch = v.pitch;
            next.push_back(std::move(p));
        }
        mPlaying = std::move(next);
    }

    const char* Name() const override { return "sdl"; }

private:
    struct Playing {
        std::uint64_t id = 0;
        std::shared_ptr<const AudioClipData> clip;
        double cursor = 0;  // frames of the clip
        float volume = 1;
        bool loop = false;
        float pitch = 1;
        bool finished = false;  // played out here; kept so the game's late state does not replay it
    };

    static void Callback(void* user, Uint8* stream, int bytes) {
        // A stereo float frame takes 8 bytes, so 8192 bytes are 1024 frames.
        static_cast<SdlAudioBackend*>(user)->Mix(
            reinterpret_cast<float*>(stream),
            static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
    }

    void Mix(float* out, std::size_t frames) {
        // SDL expects the callback to fill the buffer, so it is silenced first: voices are added
        // onto it, and the paused return below must leave silence.
        std::fill(out, out + frames * 2, 0.0f);
        std::lock_guard lock(mMutex);
        if (mPaused) return;
        for (Playing& p : mPlaying) {
            if (p.finished) continue;
            const AudioClipData& clip = *p.clip;
            const std::size_t length = clip.Frames();
            if (length == 0) {
                p.finished = true;
                continue;
            }
            // Clip frames per output frame. A 44100 clip at pitch 1 steps by 0.91875, and at pitch
            // 2 by 1.8375.
            const double step = static_cast<double>(clip.sampleRate) / kDeviceRate * p.pitch;
            const int channels = clip.channels;
            for (std::size_t i = 0; i < frames; ++i) {
                if (p.cursor >= static_cast<double>(length)) {
                    if (!p.loop) {
                        p.finished = true;
                        break;
                    }
                    // A remainder and not one subtraction, since a step can be longer than a very
                    // short clip.
                    p.cursor = std::fmod(p.cursor, static_cast<double>(length));
                }
                const std::size_t at = static_cast<std::size_t>(p.cursor);
                // The frame to blend towards. At the last frame a loop blends into frame 0, and
                // other sounds repeat the last frame, so the index stays in range.
                const std::size_t after = at + 1 < length ? at + 1 : (p.loop ? 0 : at);
                const float t = static_cast<float>(p.cursor - static_cast<double>(at));
                auto sample = [&](std::size_t frame, int channel) {
                    // A mono clip's one channel goes to both sides; of a clip with more than two,
                    // the first two are heard.
                    return clip.samples[frame * channels + std::min(channel, channels - 1)];
                };
                for (int c = 0; c < 2; ++c) {
                    const float a = sample(at, c), b = sample(after, c);
                    // Linear interpolation: from 0.2 to 0.6 at t 0.25 gives 0.3.
                    out[i * 2 + c] += p.volume * (a + (b - a) * t);
                }
                p.cursor += step;
            }
        }
        // Clamped once after all voices are summed, so the result does not depend on a limit
        // applied midway.
        for (std::size_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }

    SDL_AudioDeviceID mDevice = 0;
    bool mSubsystem = false;
    std::mutex mMutex;
    std::vector<Playing> mPlaying;
    bool mPaused = false;
};
}  // namespace

std::unique_ptr<AudioBackend> MakeSdlAudioBackend(std::string& error) {
    auto backend = std::make_unique<SdlAudioBackend>();
    // On failure the backend's destructor undoes whatever Open had started.
    if (!backend->Open(error)) return nullptr;
    return backend;
}

}  // namespace engine
