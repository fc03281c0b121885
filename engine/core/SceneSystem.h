#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Scene;

/// A service that takes part in the frame loop: engine-wide (input, audio) or one per scene
/// (physics world, animation, navigation). Every hook is optional.
class FrameHooks {
public:
    /// Services are owned by the engine or their scene.
    virtual ~FrameHooks() = default;
    /// Frame phase 1: read input for this frame.
    virtual void SampleInput() {}
    /// Inside each fixed step, after the components' physics-step calls: step the simulation and
    /// deliver its callbacks. `dt` is the fixed step in game seconds.
    virtual void FixedStep(float /*dt*/) {}
    /// Frame phase 6: animation. `dt` is the frame's game seconds.
    virtual void Animate(float /*dt*/) {}
    /// Frame phase 8: drawing and visibility.
    virtual void Render() {}
    /// Frame phase 9, before pending destructions.
    virtual void EndOfFrame() {}
    /// Hooks of several services run in ascending order of this value.
    virtual int Order() const { return 0; }
};

/// A per-scene service; every scene gets one of each registered kind when it is made.
class SceneSystem : public FrameHooks {};

/// Makes a scene's system of one kind; null skips the kind for that scene.
using SceneSystemFactory = std::function<std::unique_ptr<SceneSystem>(Scene&)>;
/// Makes an engine-wide service; null skips it for that engine.
using EngineServiceFactory = std::function<std::unique_ptr<FrameHooks>()>;

/// Registers a per-scene system kind (from a static initialiser in the module's .cpp).
bool RegisterSceneSystem(SceneSystemFactory factory);
/// Registers an engine-wide service kind; each Engine makes one when it starts.
bool RegisterEngineService(EngineServiceFactory factory);

/// The registered per-scene system kinds, in registration order.
const std::vector<SceneSystemFactory>& SceneSystemFactories();
/// The registered engine-wide service kinds, in registration order.
const std::vector<EngineServiceFactory>& EngineServiceFactories();

}  // namespace engine
