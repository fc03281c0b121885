// The sound device through SDL. The frame loop hands over the voices it wants heard; SDL's
// audio thread mixes them with the Mixer's own play cursors, which follow the game's positions
// unless they drift apart (a hitch, a restart), when they jump to the game's position.
#include <SDL.h>

#include <mutex>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/Mixer.h"

namespace engine {

namespace {
constexpr int kDeviceRate = 48000;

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
        std::lock_guard lock(mMutex);
        mMixer.Submit(voices, paused);
    }

    const char* Name() const override { return "sdl"; }

private:
    static void Callback(void* user, Uint8* stream, int bytes) {
        auto* self = static_cast<SdlAudioBackend*>(user);
        std::lock_guard lock(self->mMutex);
        self->mMixer.Render(reinterpret_cast<float*>(stream),
                            static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
    }

    SDL_AudioDeviceID mDevice = 0;
    bool mSubsystem = false;
    std::mutex mMutex;
    Mixer mMixer{kDeviceRate};
};
}  // namespace

std::unique_ptr<AudioBackend> MakeSdlAudioBackend(std::string& error) {
    auto backend = std::make_unique<SdlAudioBackend>();
    // On failure the backend's destructor undoes whatever Open had started.
    if (!backend->Open(error)) return nullptr;
    return backend;
}

}  // namespace engine
