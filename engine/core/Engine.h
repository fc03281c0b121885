#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Context.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneSystem.h"
#include "engine/core/Time.h"

namespace engine {

/// The engine: the active scene, the engine-wide services and the frame loop. One exists at a
/// time; tests make their own and step it by hand.
class Engine {
public:
    /// Starts the clock at zero with an empty active scene and the registered services.
    Engine();
    /// Destroys the active scene, then the services; Exists() is false afterwards.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The running engine.
    static Engine& Get();
    /// Whether an engine is running.
    static bool Exists();

    /// The engine-wide state this engine made fresh and drops with itself.
    Context& State() { return mContext; }

    /// The scene the frame loop runs; replaced by a scene switch, so hold no reference across one.
    Scene& ActiveScene() { return *mScene; }
    /// Replaces the active scene at once (the old one is destroyed). Use between frames.
    Scene& SetActiveScene(std::unique_ptr<Scene> scene);
    /// Makes an empty scene and activates it at once.
    Scene& NewScene(std::string name);
    /// Switches to the scene `make` returns at the end of the current frame (after pending
    /// destructions); a later request in the same frame wins.
    void RequestSceneSwitch(std::function<std::unique_ptr<Scene>()> make);
    /// Whether a requested switch waits for the end of the frame.
    bool SceneSwitchPending() const { return static_cast<bool>(mPendingSwitch); }

    /// An engine-wide service of type S, or null.
    template <class S>
    S* GetService() const;
    /// Adds an engine-wide service; hooks run in ascending Order(), ties in the order added.
    void AddService(std::unique_ptr<FrameHooks> service);

    /// Runs one frame of `frameSeconds` unscaled seconds through every phase.
    void Step(float frameSeconds);
    /// Runs `count` frames of `frameSeconds` each.
    void StepFrames(int count, float frameSeconds = 1.0f / 60.0f);
    /// Runs frames of `frameSeconds` until `seconds` of unscaled time have passed.
    void StepSeconds(double seconds, float frameSeconds = 1.0f / 60.0f);

    /// Asks the program to end after this frame.
    void RequestQuit() { mQuitRequested = true; }
    /// Whether RequestQuit was called.
    bool QuitRequested() const { return mQuitRequested; }

    /// Called once after each frame, for tools (the headless runner, scenario players).
    void SetAfterFrame(std::function<void()> fn) { mAfterFrame = std::move(fn); }

private:
    template <class Fn>
    void ForEachHook(Fn&& fn);

    // First member: made fresh before anything else of the engine, gone after it.
    Context mContext;
    std::unique_ptr<Scene> mScene;
    std::vector<std::unique_ptr<FrameHooks>> mServices;
    std::function<std::unique_ptr<Scene>()> mPendingSwitch;
    std::function<void()> mAfterFrame;
    bool mQuitRequested = false;
    bool mInFrame = false;
};

template <class S>
S* Engine::GetService() const {
    for (const auto& s : mServices)
        if (auto* typed = dynamic_cast<S*>(s.get())) return typed;
    return nullptr;
}

}  // namespace engine
