/*
 * Keeps a tree of objects with their transforms, active state and components. Local position,
 * rotation and scale are the stored truth; world values are caches, worked out on request through
 * the parents and marked dirty down the tree when something moves. Active state is pushed down at
 * once instead, and the scene is told of changes on the way. The scene also indexes names, tags
 * and components, so changes to these must pass through the methods here.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string name, std::uint64_t sequence,
                         std::int64_t fileId)
    : mScene(&scene), mSequence(sequence), mFileId(fileId), mName(std::move(name)) {
    mHandle = HandleTable::Allocate(this);
}

SceneObject::~SceneObject() {
    HandleTable::Release(mHandle);
}

// The index entry goes out under the old name and back in under the new one; changing mName first
// would leave the scene looking for the wrong entry. Tags follow the same order.
void SceneObject::SetName(std::string name) {
    if (name == mName) return;
    mScene->IndexName(*this, false);
    mName = std::move(name);
    mScene->IndexName(*this, true);
}

void SceneObject::SetTag(std::string tag) {
    if (tag == mTag) return;
    mScene->IndexTag(*this, false);
    mTag = std::move(tag);
    mScene->IndexTag(*this, true);
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("object \"" + mName + "\": layer " + std::to_string(layer) +
                   " is outside 0..31");
        return;
    }
    mLayer = layer;
}

void SceneObject::SetActive(bool active) {
    if (mActiveSelf == active) return;
    mActiveSelf = active;
    RefreshActive(mParent ? mParent->mActiveInHierarchy : true);
}

void SceneObject::RefreshActive(bool parentActive) {
    const bool now = parentActive && mActiveSelf && !mActivationDeferred;
    if (now != mActiveInHierarchy) {
        mActiveInHierarchy = now;
        mScene->OnObjectActiveChanged(*this);
    }
    // A callback above may have changed this subtree; children read the current state. The
    // snapshot of the usual few children stays on the stack: pools switch objects every frame.
    const std::size_t n = mChildren.size();
    if (n == 0) return;
    constexpr std::size_t kInline = 16;
    SceneObject* inlineChildren[kInline];
    std::vector<SceneObject*> manyChildren;
    SceneObject** children = inlineChildren;
    if (n > kInline) {
        manyChildren = mChildren;
        children = manyChildren.data();
    } else {
        std::copy(mChildren.begin(), mChildren.end(), inlineChildren);
    }
    // A child that a callback moved elsewhere is skipped, since SetParent has refreshed it under
    // its new parent.
    for (std::size_t i = 0; i < n; ++i)
        if (children[i]->mParent == this) children[i]->RefreshActive(mActiveInHierarchy);
}

SceneObject* SceneObject::Child(std::size_t index) const {
    if (index >= mChildren.size()) {
        Log::Error("object \"" + mName + "\": child index " + std::to_string(index) +
                   " is outside its " + std::to_string(mChildren.size()) + " children");
        return nullptr;
    }
    return mChildren[index];
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
    if (parent == mParent) return;
    // Without this test a loop could form, and the walks up the parents in Root and Path would not
    // end.
    if (parent && (parent == this || parent->IsChildOf(*this))) {
        Log::Error("object \"" + mName + "\" cannot be parented under itself or its child");
        return;
    }
    ENGINE_ASSERT(!parent || &parent->GetScene() == mScene, "parent in another scene");
    // Read while the old parent still applies; after the relink the same calls could give values
    // under the new one.
    const Vec3 worldPos = Position();
    const Quat worldRot = Rotation();
    const Vec3 worldScale = LossyScale();
    if (mParent) {
        auto& siblings = mParent->mChildren;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    mParent = parent;
    if (mParent) mParent->mChildren.push_back(this);
    MarkWorldDirty();
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vec3 parentScale = mParent ? mParent->LossyScale() : Vec3(1);
        // Divides the parent's scale out per axis: world 6 under parent 2 gives local 3. A parent
        // axis of 0 cannot be divided by, so the world value is stored.
        mLocalScale = Vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                           parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                           parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
    }
    // Covers the direct write to mLocalScale above. Activation comes after it, so that callbacks
    // find the new transform.
    TouchTransform();
    RefreshActive(mParent ? mParent->mActiveInHierarchy : true);
}

// Follows names one level per slash, taking the first child that matches and not trying a later
// namesake: with two children "arm", "arm/hand" looks in the first alone. "arm/" finds "arm"; an
// empty path gives null.
SceneObject* SceneObject::FindChild(std::string_view path) const {
    const SceneObject* current = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (const SceneObject* c : current->mChildren)
            if (c->mName == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return current == this ? nullptr : const_cast<SceneObject*>(current);
}

bool SceneObject::IsChildOf(const SceneObject& other) const {
    for (const SceneObject* o = this; o; o = o->mParent)
        if (o == &other) return true;
    return false;
}

SceneObject& SceneObject::Root() {
    SceneObject* o = this;
    while (o->mParent) o = o->mParent;
    return *o;
}

std::string SceneObject::Path() const {
    return mParent ? mParent->Path() + "/" + mName : mName;
}

namespace {
std::uint64_t gTransformEpoch = 0;
std::uint64_t gWatchedTransformEpoch = 0;
}  // namespace

std::uint64_t SceneObject::TransformEpoch() {
    return gTransformEpoch;
}

std::uint64_t SceneObject::WatchedTransformEpoch() {
    return gWatchedTransformEpoch;
}

// Calls must come in pairs, or the count drops below zero. The epoch also rises when a watcher
// comes or goes, so a reader that compares it notices the new set.
void SceneObject::WatchTransform(bool watch) {
    mTransformWatchers += watch ? 1 : -1;
    ENGINE_ASSERT(mTransformWatchers >= 0, "transform watchers below zero");
    ++gWatchedTransformEpoch;
}

void SceneObject::TouchTransform() {
    MarkWorldDirty();
    ++mTransformVersion;
    ++gTransformEpoch;
    // Children may be watched: only a leaf knows it moves nothing else.
    if (mTransformWatchers > 0 || !mChildren.empty()) ++gWatchedTransformEpoch;
}

// The early return rests on a rule: an object whose bits are all dirty has no clean value below
// it. It holds because working out a child's world value asks the parent for one, which clears a
// bit there too. A cache filled without asking the parent would break it.
void SceneObject::MarkWorldDirty() {
    if (mWorldDirty == kDirtyAll) return;  // so is everything below
    mWorldDirty = kDirtyAll;
    for (SceneObject* c : mChildren) c->MarkWorldDirty();
}

// Raises no version or epoch, so code that compares those does not see this move, and stores the
// rotation without normalising it.
void SceneObject::PlaceLocal(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    mLocalPosition = position;
    mLocalRotation = rotation;
    mLocalScale = scale;
    MarkWorldDirty();
}

void SceneObject::SetLocalPosition(const Vec3& p) {
    mLocalPosition = p;
    TouchTransform();
}

void SceneObject::SetLocalRotation(const Quat& q) {
    mLocalRotation = glm::normalize(q);
    TouchTransform();
}

void SceneObject::SetLocalScale(const Vec3& s) {
    mLocalScale = s;
    TouchTransform();
}

// Applies scale, then rotation, then translation: with scale 2 and position 5 on x, unrotated,
// local 1 lands at 7 in the parent.
void SceneObject::RefreshMatrix() const {
    const Mat4 local = glm::translate(Mat4(1), mLocalPosition) * glm::mat4_cast(mLocalRotation) *
                       glm::scale(Mat4(1), mLocalScale);
    mWorldMatrix = mParent ? mParent->WorldMatrix() * local : local;
    mWorldDirty &= ~kDirtyMatrix;
}

const Mat4& SceneObject::WorldInverse() const {
    if (mWorldDirty & kDirtyInverse) {
        mWorldInverse = glm::inverse(WorldMatrix());
        mWorldDirty &= ~kDirtyInverse;
    }
    return mWorldInverse;
}

void SceneObject::RefreshPosition() const {
    mWorldPosition = mParent ? mParent->TransformPoint(mLocalPosition) : mLocalPosition;
    mWorldDirty &= ~kDirtyPosition;
}

void SceneObject::RefreshRotation() const {
    mWorldRotation = mParent ? mParent->Rotation() * mLocalRotation : mLocalRotation;
    mWorldDirty &= ~kDirtyRotation;
}

// A product per axis, which is exact while no rotation lies between uneven scales; the matrix
// holds the skew that this leaves out.
void SceneObject::RefreshScale() const {
    mWorldScale = mParent ? mParent->LossyScale() * mLocalScale : mLocalScale;
    mWorldDirty &= ~kDirtyScale;
}

// Solves for the local position under the parent: with an unrotated parent at 10 and scale 2,
// world 16 gives local 3.
void SceneObject::SetPosition(const Vec3& p) {
    SetLocalPosition(mParent ? mParent->InverseTransformPoint(p) : p);
}

void SceneObject::SetRotation(const Quat& q) {
    SetLocalRotation(mParent ? glm::inverse(mParent->Rotation()) * q : q);
}

void SceneObject::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

Vec3 SceneObject::TransformPoint(const Vec3& local) const {
    return Vec3(WorldMatrix() * Vec4(local, 1));
}

Vec3 SceneObject::InverseTransformPoint(const Vec3& world) const {
    return Vec3(WorldInverse() * Vec4(world, 1));
}

Vec3 SceneObject::InverseTransformDirection(const Vec3& world) const {
    return glm::inverse(Rotation()) * world;
}

void SceneObject::LookAt(const Vec3& target, const Vec3& up) {
    const Vec3 dir = target - Position();
    if (glm::length(dir) > 1e-6f) SetRotation(LookRotation(dir, up));
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    std::unique_ptr<Component> component = type.Create();
    if (!component) {
        Log::Error("component type \"" + type.Name() + "\" cannot be created");
        return nullptr;
    }
    Component* raw = component.get();
    AttachComponent(std::move(component), type);
    return raw;
}

// Owner, type and handle are set before the scene indexes and refreshes the component, as both may
// look at them. The type is kept by pointer and must outlive the component.
void SceneObject::AttachComponent(std::unique_ptr<Component> component, const TypeInfo& type) {
    Component& c = *component;
    c.mObject = this;
    c.mType = &type;
    c.mHandle = HandleTable::Allocate(&c);
    mComponents.push_back(std::move(component));
    mScene->IndexComponent(c, true);
    mScene->RefreshComponent(c);
}

Component* SceneObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : mComponents)
        if (type.Matches(*c)) return c.get();
    return nullptr;
}

// Walks depth first, parent before children. False from fn ends the whole walk, while a skipped
// inactive object returns true so that its siblings go on. fn must not change the child lists
// being walked.
bool SceneObject::Visit(bool includeInactive,
                        const std::function<bool(const SceneObject&)>& fn) const {
    if (!includeInactive && !mActiveInHierarchy) return true;
    if (!fn(*this)) return false;
    for (const SceneObject* c : mChildren)
        if (!c->Visit(includeInactive, fn)) return false;
    return true;
}

bool SceneObject::SendMessage(std::string_view name, const Arg& value, SendMode mode) {
    bool received = false;
    if (mActiveInHierarchy) {
        // Index loop: a receiver may add components to this object.
        for (std::size_t i = 0; i < mComponents.size(); ++i) {
            Component& c = *mComponents[i];
            const OperationInfo* op = nullptr;
            // An operation taking the value's type goes before one of the same name registered for
            // void, which serves as the fallback.
            if (value.HasValue()) op = c.Type().FindOperation(name, value.Type());
            if (!op) op = c.Type().FindOperation(name, typeid(void));
            if (!op) continue;
            received = true;
            op->call(c, value);
        }
    }
    if (!received && mode == SendMode::RequireReceiver)
        Log::Error("SendMessage " + std::string(name) + " has no receiver!");
    return received;
}

}  // namespace engine
