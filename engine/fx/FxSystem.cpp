/*
 * Steps a scene's particle effects and runs timed fill changes on images. The Tween functions find
 * the FxSystem of the image's scene and pass the work on; without one, FillAmount sets the value
 * at once. Tweens wait in mFills, at most one per image, until Animate moves them on, ends them or
 * drops them because the image is gone. Effects enter and leave through Join and Leave.
 */
#include "engine/fx/FxSystem.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/fx/Tween.h"
#include "engine/ui/Image.h"

namespace engine {

namespace {
const bool kRegistered = RegisterSceneSystem(
    [](Scene&) -> std::unique_ptr<SceneSystem> { return std::make_unique<FxSystem>(); });

// Float frame times summed over a duration fall a hair short of it.
constexpr double kTolerance = 1e-6;

FxSystem* SystemOf(const Image& image) {
    return image.GetScene().GetSystem<FxSystem>();
}
}  // namespace

// Cancelling first keeps one tween per image, and the new one starts from the amount currently
// shown, so a replacement does not jump.
void FxSystem::StartFill(Image& image, float target, float seconds) {
    CancelFill(image);
    const float to = Clamp01(target);
    // Written as a negated test so that a NaN duration also sets the target at once.
    if (!(seconds > 0)) {
        image.SetFillAmount(to);
        return;
    }
    mFills.push_back({Ref<Image>(image), image.FillAmount(), to, seconds, 0, Time::FrameCount()});
}

// The pointer goes into mFills, so it holds only until a tween is added or removed.
FxSystem::FillTween* FxSystem::FindFill(const Image& image) {
    for (FillTween& t : mFills)
        if (t.image.GetHandle() == image.GetHandle()) return &t;
    return nullptr;
}

void FxSystem::CancelFill(const Image& image) {
    std::erase_if(mFills,
                  [&](const FillTween& t) { return t.image.GetHandle() == image.GetHandle(); });
}

void FxSystem::Join(ParticleEffect& effect) {
    mEffects.Join(effect);
}

void FxSystem::Leave(const ParticleEffect& effect) {
    mEffects.Leave(effect);
}

void FxSystem::Animate(float dt) {
    // Walked in place: stepping an effect touches only its own particles.
    for (ParticleEffect* effect : mEffects.Items())
        if (effect->IsActiveAndEnabled()) effect->Simulate(dt);
    if (mFills.empty()) return;
    const std::uint64_t frame = Time::FrameCount();
    std::erase_if(mFills, [&](FillTween& t) {
        Image* image = t.image.Get();
        if (!image) return true;
        // A tween started in frame 10 first counts the step of frame 11.
        if (t.startFrame == frame || dt <= 0) return false;
        t.elapsed += dt;
        if (t.elapsed + kTolerance >= t.duration) {
            // Writes the target itself, so the end value carries no rounding from the
            // interpolation.
            image->SetFillAmount(t.to);
            return true;
        }
        // From 0.2 to 0.8 over 2 seconds, 0.5 seconds elapsed gives 0.2 + 0.6 * 0.25 = 0.35.
        image->SetFillAmount(t.from + (t.to - t.from) * static_cast<float>(t.elapsed / t.duration));
        return false;
    });
}

void Tween::FillAmount(Image& image, float target, float seconds) {
    if (std::isnan(target)) {
        Log::Error("Tween of \"" + image.Object().Path() + "\": fill target is not a number");
        return;
    }
    if (FxSystem* system = SystemOf(image)) {
        system->StartFill(image, target, seconds);
    } else {
        image.SetFillAmount(target);
    }
}

bool Tween::IsRunning(const Image& image) {
    FxSystem* system = SystemOf(image);
    return system && system->FindFill(image);
}

void Tween::Cancel(const Image& image) {
    if (FxSystem* system = SystemOf(image)) system->CancelFill(image);
}

// A tween whose image was destroyed is still counted until the next Animate drops it.
std::size_t Tween::RunningCount(const Scene& scene) {
    const FxSystem* system = scene.GetSystem<FxSystem>();
    return system ? system->TweenCount() : 0;
}

}  // namespace engine
