/*
 * Keeps the list of playing voices and turns it into a mix for the output once a frame. Play calls
 * fetch a clip from a cache keyed by name and append a voice. SampleInput then moves the voices on
 * and drops those that have ended, and EndOfFrame ranks the rest by priority and submits the first
 * ones. Main and one-shot voices refer back to their source, so changes to its volume, bus or
 * pitch reach sounds already playing. The static Audio functions at the end forward to the running
 * engine's service.
 */
#include "engine/audio/AudioService.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/PersistentStore.h"

namespace engine {

namespace {
// The constant exists for its initializer, which registers the factory during static
// initialization.
const bool kRegistered = RegisterEngineService(
    []() -> std::unique_ptr<FrameHooks> { return std::make_unique<AudioService>(); });

// Float frame times summed over a second fall a hair short of it; a sound that long has ended.
constexpr double kEndTolerance = 1e-6;

float Volume01(float v) {
    return std::isnan(v) ? 0.0f : Clamp01(v);
}

// A source's sounds play at its pitch; sounds at a point play as recorded.
template <class V>
float PitchOf(const V& v) {
    const AudioSource* s = v.source.Get();
    // The mixer clamps pitch to the same range, so the position kept here and the mixer's own
    // cursor move at the same speed.
    if (!s || std::isnan(s->pitch)) return 1.0f;
    return Clamp(s->pitch, 0.1f, 4.0f);
}

AudioService* ServiceOrError(std::string_view call) {
    AudioService* service = AudioService::Get();
    if (!service) Log::Error("Audio." + std::string(call) + ": no engine is running");
    return service;
}
}  // namespace

// mBackend holds an output from the start and is only ever replaced by another, so Submit and Name
// are called without a null test.
AudioService::AudioService() : mBackend(std::make_unique<SilentAudioBackend>()) {}

AudioService::~AudioService() = default;

AudioService* AudioService::Get() {
    return Engine::Exists() ? Engine::Get().GetService<AudioService>() : nullptr;
}

std::shared_ptr<const AudioClipData> AudioService::Clip(const AudioClipRef& clip) {
    const ClipEntry* entry = Entry(clip);
    return entry ? entry->second : nullptr;
}

const AudioService::ClipEntry* AudioService::Entry(const AudioClipRef& clip) {
    if (clip.Empty()) return nullptr;
    // A failed load is cached as well, with null data, so a bad name is tried and reported once.
    if (auto it = mClips.find(clip.name); it != mClips.end()) return &*it;
    Result<AudioClipData> loaded = LoadClip(clip);
    std::shared_ptr<const AudioClipData> data;
    if (loaded)
        data = std::make_shared<const AudioClipData>(std::move(loaded.Value()));
    else
        Log::Error("audio clip \"" + clip.name + "\" cannot be loaded: " + loaded.Error());
    // The address stays good after later inserts, because an unordered_map does not move its
    // elements when it grows and nothing is erased here. Voices and mCarried rely on this when
    // they keep a pointer to the key.
    return &*mClips.emplace(clip.name, std::move(data)).first;
}

// Half a second: a scene change is over in a frame or two, a deliberate stop lasts longer.
constexpr double kCarrySeconds = 0.5;

void AudioService::PlayMain(AudioSource& source) {
    // Leaves at most one main voice per source, while its one-shots play on. This comes before the
    // lookup, so a clip that fails to load still ends the old sound.
    StopSource(source, false);
    const ClipEntry* entry = Entry(source.clip);
    if (!entry || !entry->second) return;
    Voice v;
    v.id = mNextId++;
    v.kind = VoiceKind::Main;
    v.name = &entry->first;
    v.clip = entry->second;
    v.source = Ref<AudioSource>(source);
    // BusOf falls back to this once the source is gone, which is how Carry can still tell that the
    // voice was music.
    v.bus = source.bus;
    // For example, music at 42 s goes away at clock 100.0: another source starting that clip at
    // 100.3 goes on from 42 s, at 100.6 it starts from 0. The names compare by address, as both
    // point at the cache's key. The same source is excluded so that its own Play() restarts the
    // clip.
    if (source.bus == AudioBus::Music && mCarried.at >= 0 &&
        mClock - mCarried.at <= kCarrySeconds && mCarried.clip == v.name &&
        mCarried.source != source.GetHandle()) {
        v.position = mCarried.position;
        // Used up, so a second source starting the same clip begins at 0.
        mCarried.at = -1;
    }
    mVoices.push_back(std::move(v));
}

// There is one slot, so the music that stopped last replaces any earlier one.
void AudioService::Carry(const Voice& v) {
    if (v.kind != VoiceKind::Main || BusOf(v) != AudioBus::Music) return;
    mCarried.clip = v.name;
    mCarried.position = v.position;
    mCarried.at = mClock;
    mCarried.source = v.source.GetHandle();
}

void AudioService::PlayOneShot(AudioSource& source, const AudioClipRef& clip, float volumeScale) {
    const ClipEntry* entry = Entry(clip);
    if (!entry || !entry->second) return;
    Voice v;
    v.id = mNextId++;
    v.kind = VoiceKind::OneShot;
    v.name = &entry->first;
    v.clip = entry->second;
    v.source = Ref<AudioSource>(source);
    v.volume = volumeScale;
    mVoices.push_back(std::move(v));
}

// The point is kept for Describe to report; EndOfFrame does not pass it on, so it changes neither
// volume nor panning.
void AudioService::PlayAtPoint(const AudioClipRef& clip, const Vec3& point, float volume,
                               AudioBus bus) {
    const ClipEntry* entry = Entry(clip);
    if (!entry || !entry->second) return;
    Voice v;
    v.id = mNextId++;
    v.kind = VoiceKind::AtPoint;
    v.name = &entry->first;
    v.clip = entry->second;
    v.volume = volume;
    v.point = point;
    v.bus = bus;
    mVoices.push_back(std::move(v));
}

void AudioService::StopSource(const AudioSource& source, bool oneShots) {
    const Handle h = source.GetHandle();
    std::erase_if(mVoices, [&](const Voice& v) {
        if (v.kind == VoiceKind::AtPoint || v.source.GetHandle() != h) return false;
        // Recorded here because the position is lost once the voice is erased.
        if (v.kind == VoiceKind::Main) Carry(v);
        return v.kind == VoiceKind::Main || oneShots;
    });
}

// Advance erases a main voice when it ends and keeps it while paused, so being in the list is what
// counts as playing.
bool AudioService::IsPlaying(const AudioSource& source) const {
    return std::any_of(mVoices.begin(), mVoices.end(), [&](const Voice& v) {
        return v.kind == VoiceKind::Main && v.source.GetHandle() == source.GetHandle();
    });
}

double AudioService::PlaybackTime(const AudioSource& source) const {
    for (const Voice& v : mVoices)
        if (v.kind == VoiceKind::Main && v.source.GetHandle() == source.GetHandle())
            return v.position;
    return 0;
}

AudioBus AudioService::BusOf(const Voice& v) const {
    const AudioSource* s = v.source.Get();
    const AudioBus bus = s ? s->bus : v.bus;
    const int i = static_cast<int>(bus);
    // BusVolume indexes mBus without a check, so a value outside the enum has to become a valid
    // bus here.
    return i >= 0 && i < kAudioBusCount ? bus : AudioBus::Effects;
}

void AudioService::Mix(const Voice& v, float& volume, bool& loop) const {
    if (const AudioSource* s = v.source.Get()) {
        loop = v.kind == VoiceKind::Main && s->loop;
        // A source at 0.8 with a one-shot scale of 0.5 on a bus at 0.5 gives 0.2.
        volume = Volume01(s->volume) * (v.kind == VoiceKind::OneShot ? Volume01(v.volume) : 1);
    } else {
        loop = false;
        volume = Volume01(v.volume);
    }
    volume *= BusVolume(BusOf(v));
}

void AudioService::ReadSettings() {
    const std::uint64_t revision = PersistentStore::Revision();
    // Makes the two calls per frame cheap: the stored values are fetched only after the revision
    // has moved.
    if (revision == mSettingsRevision) return;
    mSettingsRevision = revision;
    const float music = Volume01(PersistentStore::GetFloat(kMusicVolumeKey, 1));
    const float effects = Volume01(PersistentStore::GetFloat(kEffectsVolumeKey, 1));
    mBus[static_cast<int>(AudioBus::Music)] = music;
    mBus[static_cast<int>(AudioBus::Effects)] = effects;
    mBus[static_cast<int>(AudioBus::Interface)] = effects;
}

AudioVoiceInfo AudioService::Describe(const Voice& v) const {
    AudioVoiceInfo info;
    info.id = v.id;
    info.kind = v.kind;
    info.clip = *v.name;
    info.position = v.position;
    info.length = v.clip->Seconds();
    info.point = v.point;
    info.bus = BusOf(v);
    if (const AudioSource* s = v.source.Get()) {
        info.source = s->GetHandle();
        info.priority = Clamp(s->priority, 0, 256);
    }
    Mix(v, info.volume, info.loop);
    return info;
}

std::vector<AudioVoiceInfo> AudioService::Voices() const {
    std::vector<AudioVoiceInfo> out;
    out.reserve(mVoices.size());
    for (const Voice& v : mVoices) out.push_back(Describe(v));
    return out;
}

// The pointers lead into mVoices and hold only until a voice is added or removed.
void AudioService::Audible(std::vector<const Voice*>& order) const {
    order.clear();
    if (mVoices.empty()) return;
    auto priorityOf = [](const Voice& v) {
        const AudioSource* s = v.source.Get();
        return s ? Clamp(s->priority, 0, 256) : 128;
    };
    // Counted by priority (0 to 256): stable, so among equals the older voice keeps its place,
    // and nothing to allocate once `order` has grown.
    std::array<std::uint32_t, 258> count{};
    // Each count goes one slot up, so that after the running sum count[p] is the first place for
    // priority p. With priorities 128, 0, 128 the sum gives count[0] = 0 and count[128] = 1, and
    // the voices land at 1, 0 and 2.
    for (const Voice& v : mVoices) ++count[static_cast<std::size_t>(priorityOf(v)) + 1];
    for (std::size_t p = 1; p < count.size(); ++p) count[p] += count[p - 1];
    order.resize(mVoices.size());
    for (const Voice& v : mVoices) order[count[static_cast<std::size_t>(priorityOf(v))]++] = &v;
    if (order.size() > kMaxAudibleVoices) order.resize(kMaxAudibleVoices);
}

std::vector<AudioVoiceInfo> AudioService::AudibleVoices() const {
    std::vector<const Voice*> order;
    Audible(order);
    std::vector<AudioVoiceInfo> out;
    for (const Voice* v : order) out.push_back(Describe(*v));
    return out;
}

void AudioService::Advance(double seconds) {
    if (seconds <= 0) return;
    // Erasing keeps the remaining voices in the order started, which Audible needs to favour the
    // older among equals.
    std::erase_if(mVoices, [&](Voice& v) {
        // A source that went away takes its sounds with it.
        if (v.kind != VoiceKind::AtPoint && !v.source) {
            Carry(v);
            return true;
        }
        // Tested after the check for a lost source, so those voices are dropped during a pause
        // too.
        if (mPaused && BusOf(v) != AudioBus::Interface) return false;
        const double length = v.clip->Seconds();
        v.position += seconds * PitchOf(v);
        if (v.position + kEndTolerance < length) return false;
        const bool loops = v.kind == VoiceKind::Main && v.source->loop && length > 0;
        if (!loops) return true;
        // Keeps the overshoot, so a loop does not lose time: a 2 s clip that reaches 2.05 goes on
        // from 0.05.
        v.position = std::fmod(v.position, length);
        // A position a hair short of the end passes through fmod unchanged and would count as
        // ended again, so it goes to the start.
        if (v.position + kEndTolerance >= length) v.position = 0;
        return false;
    });
}

void AudioService::SampleInput() {
    ReadSettings();
    // Moves before Advance, so a Carry made there is stamped with this frame's time. It runs on
    // during a pause.
    if (Time::UnscaledDelta() > 0) mClock += Time::UnscaledDelta();
    Advance(Time::UnscaledDelta());
}

void AudioService::EndOfFrame() {
    // A volume set during the frame (a settings slider) is heard with this frame's sound.
    ReadSettings();
    mSubmit.clear();
    Audible(mAudible);
    for (const Voice* v : mAudible) {
        float volume = 1;
        bool loop = false;
        Mix(*v, volume, loop);
        mSubmit.push_back({v->id, v->clip, v->position, volume, loop, PitchOf(*v), BusOf(*v)});
    }
    // Submitted even when empty, so that voices stopped since the last frame drop out of the
    // output.
    mBackend->Submit(mSubmit, mPaused);
}

bool AudioService::OpenDevice(std::string& error) {
    std::unique_ptr<AudioBackend> device = MakeSdlAudioBackend(error);
    if (!device) return false;
    // Voices live in the service, not the output, so the next EndOfFrame hands the new device
    // whatever is playing, at its present position.
    mBackend = std::move(device);
    return true;
}

void AudioService::CloseDevice() {
    mBackend = std::make_unique<SilentAudioBackend>();
}

// Audio: the static face of the service.

void Audio::SetPaused(bool paused) {
    if (AudioService* s = ServiceOrError("SetPaused")) s->SetPaused(paused);
}

bool Audio::Paused() {
    const AudioService* s = AudioService::Get();
    return s && s->Paused();
}

void Audio::PlayClipAtPoint(const AudioClipRef& clip, const Vec3& point, float volume) {
    if (clip.Empty()) {
        Log::Error("Audio.PlayClipAtPoint: no clip");
        return;
    }
    if (AudioService* s = ServiceOrError("PlayClipAtPoint")) s->PlayAtPoint(clip, point, volume);
}

void Audio::PlayInterface(const AudioClipRef& clip, float volume) {
    if (clip.Empty()) {
        Log::Error("Audio.PlayInterface: no clip");
        return;
    }
    if (AudioService* s = ServiceOrError("PlayInterface"))
        s->PlayAtPoint(clip, Vec3{0}, volume, AudioBus::Interface);
}

// May load the clip on the spot. No engine, an empty name and a failed load all give -1.
double Audio::ClipLength(const AudioClipRef& clip) {
    AudioService* s = ServiceOrError("ClipLength");
    if (!s) return -1;
    const auto data = s->Clip(clip);
    return data ? data->Seconds() : -1;
}

bool Audio::OpenDevice() {
    AudioService* s = ServiceOrError("OpenDevice");
    if (!s) return false;
    std::string error;
    if (s->OpenDevice(error)) {
        Log::Info("audio: playing through the sound device");
        return true;
    }
    Log::Warning("audio: no sound device (" + error + "), sound stays silent");
    return false;
}

void Audio::CloseDevice() {
    if (AudioService* s = AudioService::Get()) s->CloseDevice();
}

std::string_view Audio::OutputName() {
    const AudioService* s = AudioService::Get();
    return s ? s->OutputName() : "silent";
}

}  // namespace engine
