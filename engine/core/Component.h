#pragma once

#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class Scene;
class SceneObject;
class TypeInfo;
class Collider;
struct Collision;

/// Behaviour attached to a scene object. The engine calls the virtual callbacks below; a type
/// registers its fields and operations with Registry::Component in its own .cpp.
class Component {
public:
    Component() = default;
    /// Releases the handle: references to this component read as empty from here on.
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    /// The object this component is attached to.
    SceneObject& Object() const { return *mObject; }
    /// The scene of the object.
    Scene& GetScene() const;
    /// The registered type of this component.
    const TypeInfo& Type() const { return *mType; }
    /// Generational handle; references to this component go empty when it is destroyed.
    Handle GetHandle() const { return mHandle; }
    /// Place in the scene's component order: the order components were added, in which the
    /// frame's calls and the scene's lookups by type visit them.
    std::uint64_t Sequence() const { return mSequence; }

    /// The component's own enabled flag.
    bool IsEnabled() const { return mEnabled; }
    /// Turns the component on or off; callbacks follow when its object is active.
    void SetEnabled(bool enabled);
    /// Enabled and on an object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    /// The first component of type T on the same object, or null.
    template <class T>
    T* GetComponent() const;

    /// Calls the operation `name` after `seconds` of game time. It stays scheduled while the
    /// object is inactive and ends only with the component or a cancel.
    void Invoke(std::string_view name, float seconds);
    /// Calls the operation `name` after `first` seconds, then every `interval` seconds.
    void InvokeRepeating(std::string_view name, float first, float interval);
    /// Cancels every timed and repeating call of this component.
    void CancelInvoke();
    /// Cancels the timed and repeating calls of this component to `name`.
    void CancelInvoke(std::string_view name);
    /// Whether a timed or repeating call of this component is scheduled.
    bool IsInvoking() const;
    /// Whether a timed or repeating call of this component to `name` is scheduled.
    bool IsInvoking(std::string_view name) const;

    /// Runs `routine` up to its first wait and keeps it until it ends; deactivating the object
    /// or destroying the component ends it. Returns 0 when the routine could not start (the
    /// object is inactive).
    RoutineId StartRoutine(Routine routine);
    /// Ends one routine of this component.
    void StopRoutine(RoutineId id);
    /// Ends every routine of this component.
    void StopAllRoutines();
    /// Whether the routine is still running.
    bool IsRoutineRunning(RoutineId id) const;

    // Callbacks, called by the engine.
    /// Once, the first time the component is part of an active object; before OnEnable.
    virtual void OnCreate() {}
    /// Each time the component becomes enabled on an active object.
    virtual void OnEnable() {}
    /// Each time it stops being enabled on an active object.
    virtual void OnDisable() {}
    /// Once, before its first per-frame call or physics step.
    virtual void OnStart() {}
    /// Every frame while enabled.
    virtual void OnUpdate() {}
    /// Every frame, after all per-frame calls and animation.
    virtual void OnLateUpdate() {}
    /// Every physics step (Time::Delta() is the fixed step here).
    virtual void OnFixedUpdate() {}
    /// Solid contact of one of this object's colliders began.
    virtual void OnCollisionEnter(const Collision&) {}
    /// Solid contact of one of this object's colliders ended.
    virtual void OnCollisionExit(const Collision&) {}
    /// A collider entered one of this object's triggers (or this object entered one).
    virtual void OnTriggerEnter(Collider&) {}
    /// A collider left one of this object's triggers (or this object left one).
    virtual void OnTriggerExit(Collider&) {}
    /// The animator of this object has root motion for this frame (see the animation module).
    virtual void OnAnimatorMove() {}
    /// The animator's IK pass for one layer; set IK goals here.
    virtual void OnAnimatorIK(int /*layer*/) {}
    /// The object came into the main camera's view.
    virtual void OnBecameVisible() {}
    /// The object left the main camera's view.
    virtual void OnBecameInvisible() {}
    /// Once, when the component is destroyed, if OnCreate was called.
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Scene;
    friend class SceneSerializer;
    friend class TimerQueue;

    SceneObject* mObject = nullptr;
    const TypeInfo* mType = nullptr;
    Handle mHandle;
    std::uint64_t mSequence = 0;  // scene order
    bool mEnabled = true;
    bool mCreated = false;
    bool mEnabledState = false;  // between OnEnable and OnDisable
    bool mStarted = false;
    bool mStartQueued = false;
    bool mDestroyQueued = false;
    std::uint32_t mTimedCalls = 0;  // scheduled in any timer queue, not cancelled
};

}  // namespace engine
