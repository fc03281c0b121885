/*
 * Plays footstep clips through an audio source that the component creates for itself in OnStart.
 * Both feet share that source and go through PlayFoot.
 */
#include "game/combat/FootStep.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace {
const bool kRegistered = engine::Registry::Component<FootStep>("FootStep")
                             .Field("volume", &FootStep::volume)
                             .Field("RightFootClip", &FootStep::RightFootClip)
                             .Field("LeftFootClip", &FootStep::LeftFootClip)
                             .Operation("RightFoot", &FootStep::RightFoot)
                             .Operation("LeftFoot", &FootStep::LeftFoot);

// Stays silent when the source is not yet made or has gone, or when the clip is empty.
void PlayFoot(const engine::Ref<engine::AudioSource>& source, const engine::AudioClipRef& clip) {
    engine::AudioSource* s = source.Get();
    if (s && !clip.Empty()) s->PlayOneShot(clip);
}
}  // namespace

void FootStep::OnStart() {
    engine::SceneObject& sound = GetScene().CreateObject("FootStepSound", &Object());
    engine::AudioSource& source = sound.AddComponent<engine::AudioSource>();
    // Copied once, so a later change to the component's volume does not reach the source.
    source.volume = volume;
    Source = engine::Ref<engine::AudioSource>(source);
}

void FootStep::RightFoot() {
    PlayFoot(Source, RightFootClip);
}

void FootStep::LeftFoot() {
    PlayFoot(Source, LeftFootClip);
}
