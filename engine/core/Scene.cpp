/*
 * Owns a scene's objects and decides when their components are created, enabled, called back and
 * freed. New objects enter indexes by file id, tag and name that the lookups read, and
 * RefreshComponent turns activity changes into OnCreate, OnEnable and OnDisable calls, or
 * postpones them while activation is held. Destroy just marks and queues; FlushDestroyed later
 * runs the last callbacks, clears the indexes and frees the memory. Timed calls and routines refer
 * to their component by Ref, are driven by RunTimers and ResumeRoutines, and are dropped when that
 * component is destroyed.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// `value` must not refer to an element of `v`, since std::remove moves elements while it is still
// comparing; callers pass a pointer of their own.
template <class T>
void EraseValue(std::vector<T>& v, const T& value) {
    v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

// Keeps an index list in scene order; objects and components are mostly appended.
template <class T>
void InsertInOrder(std::vector<T*>& v, T* item, std::uint64_t (*sequence)(const T*)) {
    // Sequence numbers only grow, so a new object takes this quick path. The search below serves
    // an older one entering a list late: 5 joining {3, 9} goes before 9. The list must already be
    // sorted.
    if (v.empty() || sequence(v.back()) < sequence(item)) {
        v.push_back(item);
        return;
    }
    auto it = std::lower_bound(v.begin(), v.end(), item,
                               [&](const T* a, const T* b) { return sequence(a) < sequence(b); });
    v.insert(it, item);
}

std::uint64_t ObjectSequence(const SceneObject* o) {
    return o->Sequence();
}

// Frame times arrive as floats; a call or wait due within a microsecond counts as due, so that
// five frames of 0.02 s meet a 0.1 s delay.
constexpr double kDueTolerance = 1e-6;

// Gives text such as "Mover" on "Door", quotes included, for log messages.
std::string Describe(const Component& c) {
    return "\"" + c.Type().Name() + "\" on \"" + c.Object().Name() + "\"";
}
}  // namespace

Scene::Scene(std::string name) : mName(std::move(name)) {
    // A factory may return null, in which case the scene goes without that system.
    for (const SceneSystemFactory& factory : SceneSystemFactories())
        if (auto system = factory(*this)) AddSystem(std::move(system));
}

Scene::~Scene() {
    // Drops any hold and what it postponed, so callbacks during the rounds below take effect at
    // once instead of waiting for a release.
    mActivationHold = 0;
    mDeferred.clear();
    mDeferredComponents.clear();
    // Several rounds: a destroy callback may create or destroy more objects.
    for (int round = 0; round < 8 && !mObjects.empty(); ++round) {
        for (SceneObject* root : RootObjects()) Destroy(*root);
        FlushDestroyed();
    }
    // Set only after the rounds, because RefreshComponent does nothing from here on and the
    // destroy callbacks still needed it. Objects left after eight rounds are freed below.
    mTearingDown = true;
    mRoutines.Clear();
    mTimers.Clear();
    mComponents.clear();
    mObjects.clear();
    // Systems outlive the objects: an OnDisable in the rounds above may look one up, as
    // Renderable's does to leave the visibility checks.
    mSystems.clear();
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
    const std::int64_t fileId = NextFileId();
    auto object = std::unique_ptr<SceneObject>(
        new SceneObject(*this, std::move(name), mNextSequence++, fileId));
    SceneObject& o = *object;
    // Owned and indexed before activation, so that lookups made by callbacks already find the
    // object.
    mObjects.push_back(std::move(object));
    Register(o);
    if (parent) {
        o.mParent = parent;
        parent->mChildren.push_back(&o);
    }
    // Under a hold the object is remembered for ActivateDeferred, which refreshes it again once
    // the hold ends.
    if (mActivationHold > 0) {
        o.mActivationDeferred = true;
        mDeferred.push_back(&o);
    }
    o.RefreshActive(parent ? parent->mActiveInHierarchy : true);
    return o;
}

void Scene::Register(SceneObject& object) {
    // A second object with the same file id takes over the entry, so FindByFileId gives the latest
    // one.
    mByFileId[object.mFileId] = &object;
    IndexTag(object, true);
    IndexName(object, true);
}

// The list is chosen by the object's current tag. To change a tag, remove the object first, then
// set the new tag, then add it; otherwise the old list keeps the pointer. IndexName follows the
// same rule for names.
void Scene::IndexTag(SceneObject& object, bool add) {
    auto& list = mByTag[object.mTag];
    if (add)
        InsertInOrder(list, &object, &ObjectSequence);
    else
        EraseValue(list, &object);
}

void Scene::IndexName(SceneObject& object, bool add) {
    auto& list = mByName[object.mName];
    if (add)
        InsertInOrder(list, &object, &ObjectSequence);
    else
        EraseValue(list, &object);
}

void Scene::IndexComponent(Component& component, bool add) {
    if (add) {
        // Components draw from the same counter as objects, so appending keeps each type's list
        // sorted by component sequence.
        component.mSequence = mNextSequence++;
        mComponents.push_back(&component);
        mByType[component.Type().Id()].push_back(&component);
    } else {
        // Takes the component out of the type index alone; the caller must erase it from
        // mComponents itself.
        EraseValue(mByType[component.Type().Id()], &component);
    }
}

void Scene::ReleaseActivation() {
    // Holds nest: with two guards alive the count goes 2, 1, 0 and activation happens only at 0. A
    // release without a hold is ignored, which keeps the count from wrapping.
    if (mActivationHold == 0) return;
    if (--mActivationHold == 0) ActivateDeferred();
}

Scene::ActivationGuard::ActivationGuard(Scene& scene) : mScene(scene) {
    mScene.HoldActivation();
}
Scene::ActivationGuard::~ActivationGuard() {
    mScene.ReleaseActivation();
}

void Scene::ActivateDeferred() {
    // The list is taken over first, because callbacks below may hold activation again and add new
    // entries to mDeferred.
    std::vector<SceneObject*> list = std::move(mDeferred);
    mDeferred.clear();
    std::unordered_set<SceneObject*> deferred(list.begin(), list.end());
    // All flags are cleared before any refresh, so a parent's refresh does not meet children still
    // marked as held back.
    for (SceneObject* o : list) o->mActivationDeferred = false;
    for (SceneObject* o : list) {
        if (o->mParent && deferred.count(o->mParent)) continue;  // its root refreshes it
        o->RefreshActive(o->mParent ? o->mParent->mActiveInHierarchy : true);
    }
    // Components come after the objects. One already settled by its object's refresh is left
    // alone, since RefreshComponent acts only on a difference between wanted and current state.
    std::vector<Component*> components = std::move(mDeferredComponents);
    mDeferredComponents.clear();
    for (Component* c : components) RefreshComponent(*c);
}

void Scene::RefreshComponent(Component& c) {
    if (mTearingDown) return;
    if (mActivationHold > 0) {
        // Settled when the hold ends, once every field and reference is in place.
        if (std::find(mDeferredComponents.begin(), mDeferredComponents.end(), &c) ==
            mDeferredComponents.end())
            mDeferredComponents.push_back(&c);
        return;
    }
    SceneObject& o = *c.mObject;
    // OnCreate runs once, when the object is first active, even if the component itself is
    // disabled. The flag is set before the call so that a nested refresh cannot run it twice.
    if (o.mActiveInHierarchy && !c.mCreated && !c.mDestroyQueued) {
        c.mCreated = true;
        c.OnCreate();
    }
    // Worked out after OnCreate, which may itself disable or destroy the component or deactivate
    // the object.
    const bool shouldEnable = c.mCreated && o.mActiveInHierarchy && c.mEnabled && !c.mDestroyQueued;
    if (shouldEnable && !c.mEnabledState) {
        // State changes before the callback here and in the branch below, so a refresh made from
        // inside it sees the transition as done and does not repeat it.
        c.mEnabledState = true;
        c.OnEnable();
        QueueStart(c);
    } else if (!shouldEnable && c.mEnabledState) {
        c.mEnabledState = false;
        c.OnDisable();
    }
}

void Scene::OnObjectActiveChanged(SceneObject& object) {
    // Indexed, since a callback may add components and move the list.
    for (std::size_t i = 0; i < object.mComponents.size(); ++i) {
        Component& c = *object.mComponents[i];
        RefreshComponent(c);
        // Deactivating the object ends its routines; disabling just the component, which goes
        // through RefreshComponent, does not.
        if (!object.mActiveInHierarchy) StopRoutines(c);
    }
}

// ---- Destruction ----

void Scene::Destroy(SceneObject& object) {
    // Also covers an object whose ancestor was destroyed earlier, because the whole subtree is
    // marked below while just its top is queued.
    if (object.mDestroyQueued) return;
    object.Visit(true, [](const SceneObject& o) {
        const_cast<SceneObject&>(o).mDestroyQueued = true;
        return true;
    });
    mDestroyQueue.push_back(&object);
}

void Scene::Destroy(SceneObject& object, float seconds) {
    TimedCall t;
    t.destroyObject = true;
    // Held by Ref, so RunTimers finds null and does nothing if the object is gone before the time
    // is up.
    t.target = Ref<SceneObject>(object);
    t.due = Time::Now() + seconds;
    mTimers.Push(std::move(t));
}

void Scene::Destroy(Component& component) {
    if (component.mDestroyQueued) return;
    // The mark keeps RefreshComponent from creating or enabling the component from now on; the
    // callbacks and removal wait for FlushDestroyed.
    component.mDestroyQueued = true;
    mComponentDestroyQueue.push_back(&component);
}

void Scene::CollectForDestruction(SceneObject& object, std::vector<SceneObject*>& out) {
    // Parents come before their children, which sets the order of the callbacks in DestroyNow.
    out.push_back(&object);
    for (SceneObject* c : object.mChildren) CollectForDestruction(*c, out);
}

// Removes one component from an object that stays. `c` is dangling afterwards.
void Scene::DestroyComponentNow(Component& c) {
    if (c.mEnabledState) {
        c.mEnabledState = false;
        c.OnDisable();
    }
    StopRoutines(c);
    CancelTimers(c, std::nullopt);
    // A component whose object was never active had no OnCreate and so gets no OnDestroy.
    if (c.mCreated) c.OnDestroy();
    IndexComponent(c, false);
    EraseValue(mComponents, &c);
    EraseValue(mStartQueue, &c);
    EraseValue(mDeferredComponents, &c);
    // Must come last: erasing the owning pointer frees `c`, and the steps above still need its
    // type and address.
    auto& list = c.mObject->mComponents;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::unique_ptr<Component>& p) { return p.get() == &c; }),
               list.end());
}

// Frees whole subtrees. No root may lie under another, or its objects would be collected twice and
// their OnDestroy called twice.
void Scene::DestroyNow(const std::vector<SceneObject*>& roots) {
    std::vector<SceneObject*> all;
    for (SceneObject* root : roots) CollectForDestruction(*root, all);
    // Disable everything first, then tell every component it is going.
    for (SceneObject* o : all) {
        for (std::size_t i = 0; i < o->mComponents.size(); ++i) {
            Component& c = *o->mComponents[i];
            // Marked before OnDisable, so nothing the callback does can enable the component
            // again.
            c.mDestroyQueued = true;
            if (c.mEnabledState) {
                c.mEnabledState = false;
                c.OnDisable();
            }
            StopRoutines(c);
            CancelTimers(c, std::nullopt);
        }
    }
    for (SceneObject* o : all)
        for (std::size_t i = 0; i < o->mComponents.size(); ++i)
            if (o->mComponents[i]->mCreated) o->mComponents[i]->OnDestroy();

    // One compaction pass per list, however many objects go: pools and scene teardown
    // destroy thousands at once.
    std::unordered_set<const SceneObject*> deadObjects(all.begin(), all.end());
    std::unordered_set<const Component*> dead;
    std::unordered_set<std::string> tags, names;
    std::unordered_set<std::type_index> types;
    // The callbacks above may have moved objects across the edge of the dying subtrees: a dying
    // object under a survivor leaves the survivor's children, and a survivor under a dying
    // object goes to the root, in place, rather than keep a parent that is about to go.
    for (SceneObject* o : all) {
        if (o->mParent && !deadObjects.count(o->mParent)) EraseValue(o->mParent->mChildren, o);
        // Runs backwards because SetParent takes the child out of this list, which shifts only
        // entries already visited.
        for (std::size_t i = o->mChildren.size(); i-- > 0;)
            if (!deadObjects.count(o->mChildren[i])) o->mChildren[i]->SetParent(nullptr, true);
    }
    // Notes which tag, name and type lists are affected, so that only those are compacted. It runs
    // after the callbacks, which may have changed them.
    for (SceneObject* o : all) {
        tags.insert(o->mTag);
        names.insert(o->mName);
        mByFileId.erase(o->mFileId);
        for (auto& c : o->mComponents) {
            dead.insert(c.get());
            types.insert(c->Type().Id());
        }
    }
    auto isDeadObject = [&](const SceneObject* o) { return deadObjects.count(o) > 0; };
    auto isDead = [&](const Component* c) { return dead.count(c) > 0; };
    auto compact = [](auto& v, auto pred) {
        v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
    };
    for (const std::string& t : tags) compact(mByTag[t], isDeadObject);
    for (const std::string& n : names) compact(mByName[n], isDeadObject);
    for (const std::type_index& t : types) compact(mByType[t], isDead);
    compact(mComponents, isDead);
    compact(mStartQueue, isDead);
    compact(mDeferredComponents, isDead);
    compact(mComponentDestroyQueue, isDead);
    compact(mDeferred, isDeadObject);
    // Last, since this frees the objects together with the components they own, once the indexes
    // no longer hold them.
    compact(mObjects, [&](const std::unique_ptr<SceneObject>& o) { return isDeadObject(o.get()); });
}

void Scene::FlushDestroyed() {
    // Callbacks may queue more destruction, which the next round picks up. The limit stops
    // callbacks that keep creating and destroying from looping forever; what remains stays queued
    // for the next call.
    for (int round = 0; round < 8; ++round) {
        if (mDestroyQueue.empty() && mComponentDestroyQueue.empty()) break;
        std::vector<Component*> components = std::move(mComponentDestroyQueue);
        mComponentDestroyQueue.clear();
        // Components of a queued object are skipped here, as DestroyNow takes them along with it.
        for (Component* c : components)
            if (!c->mObject->mDestroyQueued) DestroyComponentNow(*c);
        std::vector<SceneObject*> objects = std::move(mDestroyQueue);
        mDestroyQueue.clear();
        // Destroy whole subtrees once: skip objects whose parent also goes.
        std::unordered_set<SceneObject*> queued(objects.begin(), objects.end());
        std::vector<Ref<SceneObject>> roots;
        for (SceneObject* o : objects) {
            bool underQueued = false;
            // Both are queued when a child is destroyed first and its parent after it. The child
            // is then dropped here, because the parent's subtree already includes it.
            for (SceneObject* p = o->mParent; p; p = p->mParent)
                if (queued.count(p)) underQueued = true;
            if (!underQueued) roots.emplace_back(o);
        }
        std::vector<SceneObject*> alive;
        for (const Ref<SceneObject>& r : roots)
            if (SceneObject* o = r.Get()) alive.push_back(o);
        if (!alive.empty()) DestroyNow(alive);
    }
    mRoutines.Compact();
}

// ---- Lookups ----

std::vector<SceneObject*> Scene::Objects() const {
    std::vector<SceneObject*> out;
    out.reserve(mObjects.size());
    for (const auto& o : mObjects) out.push_back(o.get());
    return out;
}

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> out;
    for (const auto& o : mObjects)
        if (!o->mParent) out.push_back(o.get());
    return out;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    auto it = mByTag.find(tag);
    if (it == mByTag.end()) return nullptr;
    // The list is in scene order, so the earliest created active object wins.
    for (SceneObject* o : it->second)
        if (o->mActiveInHierarchy) return o;
    return nullptr;
}

std::vector<SceneObject*> Scene::FindAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    FindAllWithTag(tag, out);
    return out;
}

void Scene::FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    // Replaces the contents but keeps the capacity, so a caller that passes the same vector again
    // avoids allocating.
    out.clear();
    auto it = mByTag.find(tag);
    if (it == mByTag.end()) return;
    for (SceneObject* o : it->second)
        if (o->mActiveInHierarchy) out.push_back(o);
}

SceneObject* Scene::Find(std::string_view nameOrPath) const {
    const std::size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        auto it = mByName.find(nameOrPath);
        if (it == mByName.end()) return nullptr;
        for (SceneObject* o : it->second)
            if (o->mActiveInHierarchy) return o;
        return nullptr;
    }
    // For "Level/Door/Handle", each root named "Level" is asked for "Door/Handle". Several roots
    // may share the name, so a miss or an inactive match moves on to the next one.
    auto it = mByName.find(nameOrPath.substr(0, slash));
    if (it == mByName.end()) return nullptr;
    for (SceneObject* root : it->second) {
        if (root->mParent) continue;
        SceneObject* found = root->FindChild(nameOrPath.substr(slash + 1));
        if (found && found->mActiveInHierarchy) return found;
    }
    return nullptr;
}

SceneObject* Scene::FindIncludingInactive(std::string_view name) const {
    auto it = mByName.find(name);
    // A name's list stays in the map after its last object is gone, so an entry found may still be
    // empty.
    if (it == mByName.end() || it->second.empty()) return nullptr;
    return it->second.front();
}

SceneObject* Scene::FindByFileId(std::int64_t id) const {
    auto it = mByFileId.find(id);
    return it == mByFileId.end() ? nullptr : it->second;
}

std::vector<Component*> Scene::FindComponents(const TypeInfo& type, bool includeInactive) const {
    std::vector<Component*> out;
    FindComponents(type, includeInactive, out);
    return out;
}

void Scene::FindComponentsUnordered(const TypeInfo& type, bool includeInactive,
                                    std::vector<Component*>& out) const {
    out.clear();
    for (const auto& [id, list] : mByType) {
        // Every component of a list has the same exact type: the first answers for all, the
        // way GetComponent<T> would.
        if (list.empty() || !type.Matches(*list.front())) continue;
        // `includeInactive` concerns the object's activity; a disabled component on an active
        // object is returned either way.
        for (Component* c : list)
            if (includeInactive || c->mObject->mActiveInHierarchy) out.push_back(c);
    }
}

void Scene::FindComponents(const TypeInfo& type, bool includeInactive,
                           std::vector<Component*>& out) const {
    FindComponentsUnordered(type, includeInactive, out);
    int lists = 0;
    for (const auto& [id, list] : mByType)
        if (!list.empty() && type.Matches(*list.front())) ++lists;
    // Several lists match when `type` covers more than one exact type. They were joined in map
    // order, so they are merged by object, then by the order the components were added.
    if (lists > 1)
        std::sort(out.begin(), out.end(), [](const Component* a, const Component* b) {
            return a->mObject->Sequence() != b->mObject->Sequence()
                       ? a->mObject->Sequence() < b->mObject->Sequence()
                       : a->mSequence < b->mSequence;
        });
}

void Scene::AddSystem(std::unique_ptr<SceneSystem> system) {
    mSystems.push_back(std::move(system));
    // Stable, so systems with equal Order() keep the order in which they were added.
    std::stable_sort(mSystems.begin(), mSystems.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
}

// ---- Timed calls ----

void Scene::AddTimer(Component& owner, std::string_view name, double first, double interval,
                     bool repeating) {
    // Checked when scheduled, so a wrong name is reported at the call that made the mistake. The
    // operation must take no argument.
    if (!owner.Type().FindOperation(name, typeid(void))) {
        Log::Error("Trying to Invoke method: " + owner.Type().Name() + "." + std::string(name) +
                   " couldn't be called.");
        return;
    }
    TimedCall t;
    t.owner = Ref<Component>(owner);
    t.name = std::string(name);
    // A negative delay counts as 0: the call is due at the next RunTimers.
    t.due = Time::Now() + std::max(0.0, first);
    t.interval = interval;
    t.repeating = repeating;
    mTimers.Push(std::move(t));
}

void Scene::CancelTimers(const Component& owner, std::optional<std::string_view> name) {
    mTimers.Cancel(owner, name);
}

bool Scene::HasTimer(const Component& owner, std::optional<std::string_view> name) const {
    return mTimers.Has(owner, name);
}

void Scene::RunTimers() {
    const double now = Time::Now() + kDueTolerance;
    // A repeating call with a short interval may be owed several times in a long frame.
    TimedCall t;
    // `now` stays fixed for the whole pass. The guard bounds a chain of calls that keep scheduling
    // each other with no delay; those left over wait for the next pass.
    for (int guard = 0; guard < 10000 && mTimers.PopDue(now, t); ++guard) {
        if (t.destroyObject) {
            if (SceneObject* o = t.target.Get()) Destroy(*o);
            continue;
        }
        Component* owner = t.owner.Get();
        // A repeating call ends here with its owner, because it is not pushed again.
        if (!owner) continue;
        // Copied because `t` is moved away below when the call repeats.
        const std::string name = t.name;
        // The next time counts from the due time, not from now, so long frames cause no drift.
        // With interval 0.1, due 1.0 and time 1.25, it runs for 1.0, 1.1 and 1.2, and 1.3 waits.
        // Without a positive interval it is put just past `now`, so it runs once per pass.
        if (t.repeating) {
            // Scheduled again before the call, so that the call can cancel it.
            t.due = t.interval > 0 ? t.due + t.interval : now + kDueTolerance;
            mTimers.Push(std::move(t));
        }
        if (const OperationInfo* op = owner->Type().FindOperation(name, typeid(void)))
            op->call(*owner, Arg());
    }
}

// ---- Routines ----

RoutineId Scene::StartRoutine(Component& owner, Routine routine) {
    // On either early return `routine` still owns its coroutine and destroys it.
    if (!routine.Valid()) return 0;
    if (!owner.Object().ActiveInHierarchy()) {
        Log::Error("routine of " + Describe(owner) +
                   " could not be started because the object is inactive");
        return 0;
    }
    // Release hands ownership to the scheduler, which runs the routine up to its first wait before
    // the id is returned.
    return mRoutines.Start(owner, routine.Release());
}

void Scene::ResumeRoutines(WaitKind phase) {
    // The tolerance is added to the time alone; frames and steps are compared as exact counts.
    mRoutines.ResumeDue(phase, Time::Now() + kDueTolerance, Time::FrameCount(),
                        Time::FixedStepCount());
}

void Scene::StopRoutine(RoutineId id) {
    mRoutines.Stop(id);
}

void Scene::StopRoutines(const Component& owner) {
    // Stopped entries stay in the scheduler's list without a coroutine until FlushDestroyed
    // compacts it, so this is fine to call while routines are being resumed.
    mRoutines.StopAll(owner);
}

bool Scene::IsRoutineRunning(RoutineId id) const {
    return mRoutines.IsRunning(id);
}

std::size_t Scene::RoutineCount() const {
    return mRoutines.Count();
}

}  // namespace engine
