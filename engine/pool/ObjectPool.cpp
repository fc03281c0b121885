/*
 * Keeps copies of a template object and hands them out again and again. A PooledObject tag on each
 * copy leads back to its numbered slot; free slots wait on a stack that Preload fills, Spawn pops
 * and DespawnSlot pushes. Each return raises the slot's serial, which tells one use of a copy from
 * the next when a callback or a timed return comes late. Timed returns wait in a list sorted by
 * due time, with one timer set for the earliest; ReturnDue hands the due ones to DespawnSlot and
 * arms the timer again.
 */
#include "engine/pool/ObjectPool.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/pool/PoolListener.h"
#include "engine/pool/PooledObject.h"

namespace engine {

namespace {
// Every pool that exists, in creation order; pools on inactive objects count too.
std::vector<ObjectPool*>& AllPools() {
    // A function-local static exists from the first call on, whatever order the static objects of
    // other source files are built in.
    static std::vector<ObjectPool*> pools;
    return pools;
}

const bool kRegistered = Registry::Component<ObjectPool>("ObjectPool")
                             .Field("poolName", &ObjectPool::poolName)
                             .Field("templateObject", &ObjectPool::templateObject)
                             .Field("preloadCount", &ObjectPool::preloadCount)
                             .Operation("ReturnDue", &ObjectPool::ReturnDue);

// Has to match the operation name registered above, since the timer is set and cancelled by this
// name.
constexpr std::string_view kTimerName = "ReturnDue";
// Game time is a sum of float frame times: ten frames of 0.02 fall just short of 0.2.
constexpr double kTimeTolerance = 1e-6;

// Visits an object's own listeners before its children's and skips inactive subtrees, so an
// instance has to be active when its listeners are to hear something.
template <class Fn>
void ForEachListener(SceneObject& object, Fn&& fn) {
    if (!object.ActiveInHierarchy()) return;
    // Index loops: a listener may add components or children.
    for (std::size_t i = 0; i < object.Components().size(); ++i)
        if (auto* l = dynamic_cast<PoolListener*>(object.Components()[i].get())) fn(*l);
    for (std::size_t i = 0; i < object.Children().size(); ++i)
        ForEachListener(*object.Children()[i], fn);
}

// A null scene matches every pool.
bool InScene(const ObjectPool& pool, const Scene* scene) {
    return !scene || &pool.GetScene() == scene;
}

const Scene* ActiveScene() {
    return Engine::Exists() ? &Engine::Get().ActiveScene() : nullptr;
}
}  // namespace

ObjectPool::ObjectPool() {
    AllPools().push_back(this);
}

ObjectPool::~ObjectPool() {
    auto& pools = AllPools();
    pools.erase(std::remove(pools.begin(), pools.end(), this), pools.end());
}

ObjectPool* ObjectPool::Find(std::string_view poolName) {
    // The active scene's pools first: a scene still loading may hold pools of the same name.
    const Scene* active = ActiveScene();
    // The second pass takes a pool from any scene; within a pass the oldest pool wins. Without an
    // engine, the first pass is already unrestricted.
    for (const Scene* scene : {active, static_cast<const Scene*>(nullptr)})
        for (ObjectPool* p : AllPools())
            if (p->poolName == poolName && InScene(*p, scene)) return p;
    return nullptr;
}

ObjectPool* ObjectPool::Find(std::string_view poolName, const SceneObject& templateObject) {
    const Scene* active = ActiveScene();
    for (const Scene* scene : {active, static_cast<const Scene*>(nullptr)})
        for (ObjectPool* p : AllPools())
            if (p->poolName == poolName && p->templateObject.Get() == &templateObject &&
                InScene(*p, scene))
                return p;
    return nullptr;
}

void ObjectPool::OnCreate() {
    Preload(preloadCount);
}

void ObjectPool::OnStart() {
    // Fields set in code after the component was added count from the first frame.
    if (preloadCount > mPreloadedTo) Preload(preloadCount);
}

void ObjectPool::OnDestroy() {
    // The pool owns its instances, handed out or not.
    for (Slot& s : mSlots)
        if (SceneObject* o = s.object.Get()) o->GetScene().Destroy(*o);
}

// `count` is a total to reach, not a number to add: with 3 living instances, Preload(5) makes 2.
void ObjectPool::Preload(int count) {
    if (count < 0) {
        Log::Error("pool \"" + poolName + "\": preload count " + std::to_string(count) +
                   " is below 0");
        return;
    }
    // Raised before anything is made, so a preload that fails for want of a template is not tried
    // again by OnStart or Spawn until preloadCount grows.
    mPreloadedTo = std::max(mPreloadedTo, count);
    mSlots.reserve(static_cast<std::size_t>(count));
    mFree.reserve(static_cast<std::size_t>(count));
    for (int have = CountAll(); have < count; ++have) {
        const auto slot = static_cast<std::uint32_t>(mSlots.size());
        mSlots.emplace_back();
        // MakeInstance writes into the slot, so the slot is added first and taken off again on
        // failure.
        if (!MakeInstance(slot)) {
            mSlots.pop_back();
            return;
        }
        mFree.push_back(slot);
    }
}

// Fills an existing slot but leaves mFree alone: Preload puts the slot there afterwards, while
// Spawn uses it at once.
bool ObjectPool::MakeInstance(std::uint32_t slot) {
    const SceneObject* original = templateObject.Get();
    if (!original) {
        Log::Error("pool \"" + poolName + "\" has no template object");
        return false;
    }
    Scene& scene = GetScene();
    SceneObject* copy = nullptr;
    {
        // Held so that a copy of an active template never comes alive before it is put away.
        Scene::ActivationGuard guard(scene);
        copy = scene.Instantiate(*original);
        if (!copy) return false;
        copy->SetActive(false);
    }
    PooledObject* tag = copy->GetComponent<PooledObject>();
    // The copy may already have a tag from its template; that one is then pointed at this pool and
    // slot.
    if (!tag) tag = &copy->AddComponent<PooledObject>();
    tag->mPool = Ref<Component>(this);
    tag->mIndex = slot;
    mSlots[slot].object = Ref<SceneObject>(copy);
    mSlots[slot].out = false;
    return true;
}

int ObjectPool::SlotOf(const SceneObject& object) const {
    return SlotOf(object, object.GetComponent<PooledObject>());
}

// The tag alone is not proof: its index must lie within mSlots, and that slot must hold this very
// object. With 3 slots, a tag with index 4 gives -1.
int ObjectPool::SlotOf(const SceneObject& object, const PooledObject* tag) const {
    if (!tag || tag->mPool.Get() != this || tag->mIndex >= mSlots.size()) return -1;
    return mSlots[tag->mIndex].object.Get() == &object ? static_cast<int>(tag->mIndex) : -1;
}

bool ObjectPool::Owns(const SceneObject& object) const {
    return SlotOf(object) >= 0;
}

bool ObjectPool::IsSpawned(const SceneObject& object) const {
    const int slot = SlotOf(object);
    return slot >= 0 && mSlots[static_cast<std::size_t>(slot)].out;
}

// A slot whose instance was destroyed while out keeps its `out` flag, so the object is tested as
// well.
int ObjectPool::CountSpawned() const {
    int n = 0;
    for (const Slot& s : mSlots)
        if (s.object && s.out) ++n;
    return n;
}

int ObjectPool::CountAll() const {
    int n = 0;
    for (const Slot& s : mSlots)
        if (s.object) ++n;
    return n;
}

SceneObject* ObjectPool::Spawn(const Vec3& position, const Quat& rotation) {
    if (preloadCount > mPreloadedTo) Preload(preloadCount);
    std::uint32_t slot = 0;
    bool found = false;
    while (!mFree.empty() && !found) {
        // The slot returned last is used first.
        slot = mFree.back();
        mFree.pop_back();
        // An instance destroyed by someone else is made again in its slot.
        found = mSlots[slot].object || MakeInstance(slot);
        if (!found) return nullptr;
    }
    if (!found) {
        // With mFree empty, a slot without an object lost its instance while out, or could not be
        // refilled earlier. It is reused before the list grows.
        slot = static_cast<std::uint32_t>(mSlots.size());
        for (std::uint32_t i = 0; i < mSlots.size(); ++i)
            if (!mSlots[i].object) {
                slot = i;
                break;
            }
        if (slot == mSlots.size()) mSlots.emplace_back();
        if (!MakeInstance(slot)) return nullptr;
    }
    const Ref<SceneObject> ref = mSlots[slot].object;
    SceneObject& instance = *ref;
    // Set before activation, because code run by enabling may call Despawn, which refuses a slot
    // that is not out.
    mSlots[slot].out = true;
    // Tells a nested reuse apart: if enabling returns the instance and spawns it again, `out` is
    // true once more but the serial has moved on, say from 4 to 5, and this call does not announce
    // it twice.
    const std::uint32_t serial = mSlots[slot].serial;
    instance.SetPositionAndRotation(position, rotation);
    instance.SetActive(true);
    // Enabling may have given it back or destroyed it already; then it is not announced.
    if (ref && mSlots[slot].out && mSlots[slot].serial == serial)
        ForEachListener(instance, [](PoolListener& l) { l.OnSpawned(); });
    // Null if the instance was destroyed on the way.
    return ref.Get();
}

bool ObjectPool::Despawn(SceneObject& instance) {
    const int slot = SlotOf(instance);
    if (slot < 0) {
        Log::Error("object \"" + instance.Name() + "\" is not an instance of pool \"" + poolName +
                   "\"");
        return false;
    }
    // Already returned: false without an error, so returning twice is harmless.
    if (!mSlots[static_cast<std::size_t>(slot)].out) return false;
    DespawnSlot(static_cast<std::uint32_t>(slot));
    return true;
}

void ObjectPool::DespawnSlot(std::uint32_t slot) {
    const Ref<SceneObject> ref = mSlots[slot].object;
    // Cleared before the listeners run, so a Despawn from inside OnDespawned does nothing. The
    // slot joins mFree only at the end, so a Spawn from there cannot get this instance while it is
    // being put away.
    mSlots[slot].out = false;
    ++mSlots[slot].serial;
    if (SceneObject* o = ref.Get()) {
        ForEachListener(*o, [](PoolListener& l) { l.OnDespawned(); });
    }
    // Looked up again, since a listener may have destroyed the object.
    if (SceneObject* o = ref.Get()) {
        // Back to the root, so that whatever it was attached to cannot take it along.
        if (o->Parent()) o->SetParent(nullptr, true);
        o->SetActive(false);
    }
    mFree.push_back(slot);
}

bool ObjectPool::Despawn(SceneObject& instance, float seconds) {
    const int slot = SlotOf(instance);
    if (slot < 0) {
        Log::Error("object \"" + instance.Name() + "\" is not an instance of pool \"" + poolName +
                   "\"");
        return false;
    }
    const Slot& s = mSlots[static_cast<std::size_t>(slot)];
    if (!s.out) return false;
    TimedReturn t;
    t.due = Time::Now() + std::max(0.0f, seconds);
    t.slot = static_cast<std::uint32_t>(slot);
    t.serial = s.serial;
    // Equal due times keep the order of their calls. An instance may have several entries; the
    // earliest returns it and the serial voids the rest.
    const auto at =
        std::upper_bound(mTimed.begin(), mTimed.end(), t.due,
                         [](double due, const TimedReturn& other) { return due < other.due; });
    mTimed.insert(at, t);
    ArmTimer();
    return true;
}

void ObjectPool::ArmTimer() {
    if (mTimed.empty() || mReturning) return;
    const double due = mTimed.front().due;
    // With the timer set for 5.0, a return due at 7.0 leaves it alone, while one due at 3.0
    // replaces it.
    if (mArmed && mArmedDue <= due) return;
    if (mArmed) CancelInvoke(kTimerName);
    // A timed call of the pool, not of the instance: it runs on game time and keeps running
    // while the instance (or the pool's object) is inactive.
    GetScene().AddTimer(*this, kTimerName, due - Time::Now() - kTimeTolerance, 0, false);
    mArmed = true;
    mArmedDue = due;
}

void ObjectPool::ReturnDue() {
    // Listeners run during the loop below; a nested call would overwrite mDue while it is being
    // read.
    if (mReturning) return;
    mReturning = true;
    mArmed = false;
    const double now = Time::Now() + kTimeTolerance;
    std::size_t n = 0;
    while (n < mTimed.size() && mTimed[n].due <= now) ++n;
    // Due entries are moved out first, because a listener may time another return and so insert
    // into mTimed.
    mDue.assign(mTimed.begin(), mTimed.begin() + static_cast<std::ptrdiff_t>(n));
    mTimed.erase(mTimed.begin(), mTimed.begin() + static_cast<std::ptrdiff_t>(n));
    // A return timed at serial 7 is dropped if the instance was given back by hand since: the slot
    // is then at 8, even if it is out again.
    for (const TimedReturn& t : mDue)
        if (t.slot < mSlots.size() && mSlots[t.slot].out && mSlots[t.slot].serial == t.serial)
            DespawnSlot(t.slot);
    mDue.clear();
    mReturning = false;
    // Comes after mReturning is cleared, as ArmTimer does nothing while it is set. This also
    // covers returns added by listeners during the loop.
    ArmTimer();
}

}  // namespace engine
