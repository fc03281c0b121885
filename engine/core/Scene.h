#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Json.h"
#include "engine/core/Result.h"
#include "engine/core/Routine.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/SceneObject.h"
#include "engine/core/SceneSystem.h"
#include "engine/core/TimerQueue.h"

namespace engine {

/// `root` and its subtree, parents before children, children in order.
void CollectPreOrder(const SceneObject& root, std::vector<const SceneObject*>& out);

/// A scene: its objects in scene order, the indexes that lookups use, and its per-scene systems.
/// Its timed calls (TimerQueue) and routines (RoutineScheduler) are kept in their own parts; the
/// frame phases it runs for its components are in ScenePhases.cpp.
class Scene {
public:
    /// An empty scene with one of each registered per-scene system.
    explicit Scene(std::string name = "Scene");
    /// Destroys every object (disable and destroy callbacks run).
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// The scene's name, as scene files and the build list call it.
    const std::string& Name() const { return mName; }
    /// Position in the build list, or -1 for a scene outside it.
    int BuildIndex() const { return mBuildIndex; }
    /// Sets the build index (the scene loader does).
    void SetBuildIndex(int index) { mBuildIndex = index; }
    /// The file the scene was read from, or empty.
    const std::string& Path() const { return mPath; }
    /// Sets the file the scene came from.
    void SetPath(std::string path) { mPath = std::move(path); }

    /// Makes an active object at the root (or under `parent`, keeping local placement zero).
    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    /// Queues the object and its subtree for destruction at the end of the frame.
    void Destroy(SceneObject& object);
    /// Queues the object's destruction after `seconds` of game time.
    void Destroy(SceneObject& object, float seconds);
    /// Queues one component for destruction at the end of the frame.
    void Destroy(Component& component);

    /// Copies an object and its subtree (fields through the registry, references inside the
    /// copy pointing into the copy) under `parent`, keeping the original's local placement.
    SceneObject* Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    /// The same, placed at a world position and rotation.
    SceneObject* Instantiate(const SceneObject& original, const Vec3& position,
                             const Quat& rotation, SceneObject* parent = nullptr);
    // Lookups.
    /// Every live object, in scene order.
    std::vector<SceneObject*> Objects() const;
    /// Objects without a parent, in scene order.
    std::vector<SceneObject*> RootObjects() const;
    /// The first active object with this tag, or null.
    SceneObject* FindWithTag(std::string_view tag) const;
    /// Every active object with this tag, in scene order.
    std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
    /// The same into `out` (cleared first), so that a per-frame caller can keep its buffer.
    void FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    /// The first active object of that name, or a path "Root/Child"; null if none.
    SceneObject* Find(std::string_view nameOrPath) const;
    /// The first object of that name, active or not.
    SceneObject* FindIncludingInactive(std::string_view name) const;
    /// The object with that file id, or null.
    SceneObject* FindByFileId(std::int64_t id) const;
    /// The first component of type T (or derived) on an active object.
    template <class T>
    T* FindComponent(bool includeInactive = false) const;
    /// Every T (or derived) on active objects (all objects with includeInactive), in scene order.
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive = false) const;
    /// Components whose type is `type` or derives from it, in scene order.
    std::vector<Component*> FindComponents(const TypeInfo& type, bool includeInactive) const;
    /// The same into `out` (cleared first), so that a per-frame caller can keep its buffer.
    void FindComponents(const TypeInfo& type, bool includeInactive,
                        std::vector<Component*>& out) const;
    /// The same set in no particular order, without the sort: for a caller that needs only the
    /// set (a change check run every few steps).
    void FindComponentsUnordered(const TypeInfo& type, bool includeInactive,
                                 std::vector<Component*>& out) const;

    // Per-scene systems.
    /// Adds a per-scene system; hooks run in ascending Order(), ties in the order added.
    void AddSystem(std::unique_ptr<SceneSystem> system);
    /// The per-scene system of type S, or null.
    template <class S>
    S* GetSystem() const;
    /// The per-scene systems, in hook order.
    const std::vector<std::unique_ptr<SceneSystem>>& Systems() const { return mSystems; }

    /// While held, new objects and components do not come alive (no creation or enabling) until
    /// the last guard ends; loaders use it so that every reference is set before any callback.
    class ActivationGuard {
    public:
        /// Holds activation of the scene until the guard ends; the scene must outlive it.
        explicit ActivationGuard(Scene& scene);
        /// Releases the hold; objects held back come alive when it was the last.
        ~ActivationGuard();
        ActivationGuard(const ActivationGuard&) = delete;
        ActivationGuard& operator=(const ActivationGuard&) = delete;

    private:
        Scene& mScene;
    };

    /// The guard's two halves, for a loader that holds activation across a scene switch.
    void HoldActivation() { ++mActivationHold; }
    /// Ends one hold; the last brings the held-back objects alive. Extra releases are ignored.
    void ReleaseActivation();
    /// Whether some hold is in place.
    bool ActivationHeld() const { return mActivationHold > 0; }

    // Frame loop, called by the engine in its phase order.
    /// Runs the first-frame set-up of queued components, by start order, then scene order.
    void RunStarts();
    /// One physics-step call on every started, active and enabled component.
    void RunFixedUpdate();
    /// One per-frame call on every started, active and enabled component.
    void RunUpdate();
    /// One late per-frame call on every started, active and enabled component.
    void RunLateUpdate();
    /// PhysicsStep: resumes routines waiting for a step; any other kind: those waiting for a
    /// frame, seconds or a condition, begun in an earlier frame.
    void ResumeRoutines(WaitKind kind);
    /// Runs the timed calls and timed destructions that are due, earliest first.
    void RunTimers();
    /// Destroys what was queued for destruction this frame.
    void FlushDestroyed();

    // Timed calls and routines (the component API forwards here).
    /// Schedules the no-value operation `name` of `owner` after `first` seconds; an unknown
    /// name is a logged error.
    void AddTimer(Component& owner, std::string_view name, double first, double interval,
                  bool repeating);
    /// Cancels `owner`'s timed calls to `name` (all of them without a name).
    void CancelTimers(const Component& owner, std::optional<std::string_view> name);
    /// Whether `owner` has a timed call to `name` (any without a name) scheduled.
    bool HasTimer(const Component& owner, std::optional<std::string_view> name) const;
    /// Starts a routine of `owner`; 0 (with an error line) when its object is inactive.
    RoutineId StartRoutine(Component& owner, Routine routine);
    /// Ends one routine; a running one ends when it next waits. Unknown ids are ignored.
    void StopRoutine(RoutineId id);
    /// Ends every routine of `owner`.
    void StopRoutines(const Component& owner);
    /// Whether the routine is kept and not stopped.
    bool IsRoutineRunning(RoutineId id) const;
    /// Routines currently kept (running or waiting).
    std::size_t RoutineCount() const;

private:
    friend class SceneObject;
    friend class Component;
    friend class SceneSerializer;  // scene files read ids and fields the way copies do

    SceneObject* CopyObjects(const SceneObject& original, SceneObject* parent);
    void Register(SceneObject& object);
    void IndexTag(SceneObject& object, bool add);
    void IndexName(SceneObject& object, bool add);
    void IndexComponent(Component& component, bool add);
    void RefreshComponent(Component& component);
    void OnObjectActiveChanged(SceneObject& object);
    void QueueStart(Component& component);
    void ActivateDeferred();
    void DestroyNow(const std::vector<SceneObject*>& roots);
    void DestroyComponentNow(Component& component);
    void CollectForDestruction(SceneObject& object, std::vector<SceneObject*>& out);
    std::int64_t NextFileId() { return ++mMaxFileId; }

    std::string mName;
    std::string mPath;
    int mBuildIndex = -1;
    std::uint64_t mNextSequence = 1;
    std::int64_t mMaxFileId = 0;
    std::vector<std::unique_ptr<SceneObject>> mObjects;  // scene order
    std::unordered_map<std::int64_t, SceneObject*> mByFileId;
    // Looked up by string_view without making a string.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    using NameIndex =
        std::unordered_map<std::string, std::vector<SceneObject*>, NameHash, std::equal_to<>>;
    NameIndex mByTag;
    NameIndex mByName;
    std::unordered_map<std::type_index, std::vector<Component*>> mByType;  // exact types
    std::vector<Component*> mComponents;  // scene order
    std::vector<Component*> mStartQueue;
    std::vector<Component*> mStartBatch;  // the set-up round being run
    std::vector<SceneObject*> mDestroyQueue;
    std::vector<Component*> mComponentDestroyQueue;
    std::vector<SceneObject*> mDeferred;
    std::vector<Component*> mDeferredComponents;
    int mActivationHold = 0;
    bool mTearingDown = false;
    TimerQueue mTimers;
    RoutineScheduler mRoutines;
    std::vector<std::unique_ptr<SceneSystem>> mSystems;
};

template <class T>
T* Scene::FindComponent(bool includeInactive) const {
    const std::vector<T*> all = FindComponents<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
}

template <class T>
std::vector<T*> Scene::FindComponents(bool includeInactive) const {
    std::vector<T*> out;
    for (Component* c : FindComponents(Registry::TypeOf<T>(), includeInactive))
        if (T* t = ComponentAs<T>(*c)) out.push_back(t);
    return out;
}

template <class S>
S* Scene::GetSystem() const {
    for (const auto& s : mSystems)
        if (auto* typed = dynamic_cast<S*>(s.get())) return typed;
    return nullptr;
}

}  // namespace engine
