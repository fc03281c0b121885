/*
 * Owns the active scene and the services, and drives both through the phases of a frame. Step
 * advances the clock, then alternates scene calls with hooks, which reach the services first and
 * the scene's own systems after them. A requested scene switch is only stored during the frame and
 * carried out once the frame has ended, because Step holds a reference to the scene throughout.
 */
#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Profile.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"

namespace engine {

namespace {
Engine* gEngine = nullptr;
}

Engine::Engine() {
    ENGINE_ASSERT(gEngine == nullptr, "only one engine at a time");
    // Set before the factories run, so a service can already reach Engine::Get() while it is made;
    // the scene does not exist until after them.
    gEngine = this;
    for (const EngineServiceFactory& factory : EngineServiceFactories())
        if (auto service = factory()) AddService(std::move(service));
    mScene = std::make_unique<Scene>("Untitled");
    // Checked once per program (and again after a later registration).
    static std::uint64_t checked = 0;
    if (Registry::Generation() != checked) {
        checked = Registry::Generation();
        for (const std::string& error : Registry::CheckTypes()) Log::Error(error);
    }
}

Engine::~Engine() {
    // The scene goes while the services and Engine::Get() are still there for its teardown.
    mScene.reset();
    // In their order: a service that holds scenes of its own (the prefab templates) comes first
    // and lets them go while the services they may have met still exist.
    for (auto& service : mServices) service.reset();
    mServices.clear();
    gEngine = nullptr;
}

Engine& Engine::Get() {
    ENGINE_ASSERT(gEngine != nullptr, "no engine is running");
    return *gEngine;
}

bool Engine::Exists() {
    return gEngine != nullptr;
}

Scene& Engine::SetActiveScene(std::unique_ptr<Scene> scene) {
    ENGINE_ASSERT(scene != nullptr, "null scene");
    // The old scene goes first, so that the new one's callbacks never see it active.
    mScene.reset();
    mScene = std::move(scene);
    // A scene may arrive with its activation held back; it is released only now that ActiveScene()
    // returns it.
    if (mScene->ActivationHeld()) mScene->ReleaseActivation();
    return *mScene;
}

Scene& Engine::NewScene(std::string name) {
    return SetActiveScene(std::make_unique<Scene>(std::move(name)));
}

void Engine::RequestSceneSwitch(std::function<std::unique_ptr<Scene>()> make) {
    mPendingSwitch = std::move(make);
}

void Engine::AddService(std::unique_ptr<FrameHooks> service) {
    mServices.push_back(std::move(service));
    std::stable_sort(mServices.begin(), mServices.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
}

template <class Fn>
void Engine::ForEachHook(Fn&& fn) {
    // Indexed, with the size read again each pass, because a hook that adds an entry can
    // reallocate the list and would invalidate iterators.
    for (std::size_t i = 0; i < mServices.size(); ++i) fn(*mServices[i]);
    Scene& scene = *mScene;
    for (std::size_t i = 0; i < scene.Systems().size(); ++i) fn(*scene.Systems()[i]);
}

void Engine::Step(float frameSeconds) {
    ENGINE_ASSERT(!mInFrame, "Step called inside a frame");
    mInFrame = true;
    Time::State& t = Time::Get();
    if (frameSeconds < 0) frameSeconds = 0;
    t.unscaledDelta = frameSeconds;
    t.unscaledNow += frameSeconds;
    // The cap applies before the scale: with a maximum of 0.1 and a scale of 0.5, a frame of 0.25
    // s moves scaled time by 0.05 and unscaled time by 0.25.
    t.delta = std::min(frameSeconds, t.maximumDelta) * t.scale;
    t.now += t.delta;
    ++t.frameCount;
    Scene& scene = *mScene;
    Profiler::BeginFrame();
    PROFILE_SCOPE("frame");

    {
        PROFILE_SCOPE("input");
        ForEachHook([](FrameHooks& h) { h.SampleInput(); });
    }
    {
        PROFILE_SCOPE("set-up");
        // Ahead of the fixed steps, since OnStart must precede a component's first physics step as
        // well as its first update.
        scene.RunStarts();
    }

    // Fixed steps owed by scaled time; a tiny tolerance keeps 0.02 from being lost to rounding.
    t.accumulator += t.delta;
    // With a fixed step of 0.02, a delta of 0.05 runs two steps and carries 0.01 into the next
    // frame.
    while (t.accumulator + 1e-7 >= t.fixedDelta) {
        t.accumulator -= t.fixedDelta;
        t.fixedNow += t.fixedDelta;
        ++t.fixedStepCount;
        t.inFixedStep = true;
        {
            PROFILE_SCOPE("fixed update");
            scene.RunFixedUpdate();
        }
        {
            PROFILE_SCOPE("physics");
            ForEachHook([&](FrameHooks& h) { h.FixedStep(t.fixedDelta); });
        }
        scene.ResumeRoutines(WaitKind::PhysicsStep);
        t.inFixedStep = false;
    }
    // The tolerance can let a step run slightly early and leave a tiny negative remainder.
    if (t.accumulator < 0) t.accumulator = 0;

    {
        PROFILE_SCOPE("update");
        scene.RunUpdate();
    }
    {
        PROFILE_SCOPE("routines and timed calls");
        scene.ResumeRoutines(WaitKind::NextFrame);
        scene.RunTimers();
    }
    {
        PROFILE_SCOPE("animation");
        ForEachHook([&](FrameHooks& h) { h.Animate(t.delta); });
    }
    {
        PROFILE_SCOPE("late update");
        scene.RunLateUpdate();
    }
    {
        PROFILE_SCOPE("render");
        ForEachHook([](FrameHooks& h) { h.Render(); });
    }
    {
        PROFILE_SCOPE("end of frame");
        ForEachHook([](FrameHooks& h) { h.EndOfFrame(); });
        scene.FlushDestroyed();
    }
    mInFrame = false;

    if (mPendingSwitch) {
        // Moved out before the call, so a request made while the new scene is built or activated
        // is kept for the next frame.
        auto make = std::move(mPendingSwitch);
        mPendingSwitch = nullptr;
        if (std::unique_ptr<Scene> next = make()) SetActiveScene(std::move(next));
    }
    if (mAfterFrame) mAfterFrame();
}

void Engine::StepFrames(int count, float frameSeconds) {
    for (int i = 0; i < count; ++i) Step(frameSeconds);
}

void Engine::StepSeconds(double seconds, float frameSeconds) {
    // The margin stops rounding in the summed clock from costing an extra frame. frameSeconds must
    // be above 0, or the clock never reaches the end.
    const double end = Time::UnscaledNow() + seconds - 1e-9;
    while (Time::UnscaledNow() < end) Step(frameSeconds);
}

}  // namespace engine
