/*
 * Registers the AudioSource component and passes its calls to the AudioService, which holds all
 * the playing state. Starting a sound needs a running engine and an enabled source, while stopping
 * and queries quietly do nothing or give false or 0 without an engine.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioService.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
const bool kBuses = Registry::Enum<AudioBus>({{"Music", AudioBus::Music},
                                              {"Effects", AudioBus::Effects},
                                              {"Interface", AudioBus::Interface}});
const bool kRegistered = Registry::Component<AudioSource>("AudioSource")
                             .Field("clip", &AudioSource::clip)
                             .Field("volume", &AudioSource::volume)
                             .Field("priority", &AudioSource::priority)
                             .Field("loop", &AudioSource::loop)
                             .Field("playOnAwake", &AudioSource::playOnAwake)
                             .Field("pitch", &AudioSource::pitch)
                             .Field("bus", &AudioSource::bus)
                             .Operation("Play", &AudioSource::Play)
                             .Operation("Stop", &AudioSource::Stop);

// The service, or null with a line saying why the call does nothing.
AudioService* ServiceFor(const AudioSource& source, std::string_view call) {
    AudioService* service = AudioService::Get();
    if (!service) {
        Log::Error("AudioSource." + std::string(call) + ": no engine is running");
        return nullptr;
    }
    // OnDisable has already run for a disabled source, so a sound started now would not be stopped
    // by it.
    if (!source.IsActiveAndEnabled()) {
        Log::Warning("AudioSource \"" + source.Object().Path() + "\": cannot " + std::string(call) +
                     " while disabled");
        return nullptr;
    }
    return service;
}
}  // namespace

void AudioSource::Play() {
    // No clip is quiet: scenes keep sources whose clip is set later.
    if (clip.Empty()) return;
    if (AudioService* s = ServiceFor(*this, "Play")) s->PlayMain(*this);
}

void AudioSource::Stop() {
    // Skips ServiceFor, whose enabled test could turn away the calls from OnDisable and OnDestroy
    // and leave sounds playing.
    if (AudioService* s = AudioService::Get()) s->StopSource(*this, true);
}

void AudioSource::PlayOneShot(const AudioClipRef& oneShot, float volumeScale) {
    if (oneShot.Empty()) {
        Log::Error("AudioSource \"" + Object().Path() + "\": PlayOneShot without a clip");
        return;
    }
    if (AudioService* s = ServiceFor(*this, "PlayOneShot"))
        s->PlayOneShot(*this, oneShot, volumeScale);
}

bool AudioSource::IsPlaying() const {
    const AudioService* s = AudioService::Get();
    return s && s->IsPlaying(*this);
}

double AudioSource::PlaybackTime() const {
    const AudioService* s = AudioService::Get();
    return s ? s->PlaybackTime(*this) : 0.0;
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

// When a scene goes away, stopping here also records the source's music, so the next scene's
// source can go on from it.
void AudioSource::OnDisable() {
    Stop();
}

// Harmless after OnDisable: a second stop finds no voices and leaves the recorded music as it was.
void AudioSource::OnDestroy() {
    Stop();
}

}  // namespace engine
