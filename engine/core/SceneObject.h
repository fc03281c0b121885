#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Arg.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace engine {

class Scene;

/// Whether a message must find a receiver.
enum class SendMode { RequireReceiver, DontRequireReceiver };

/// An object of a scene: a name, a tag, a layer, an active flag, a place in the hierarchy, a
/// transform and components. Owned by its scene; hold it through Ref<SceneObject>.
class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    /// Releases the handle: references to the object read as empty from here on.
    ~SceneObject();

    /// The scene that owns the object.
    Scene& GetScene() const { return *mScene; }
    /// Generational handle; references to this object go empty when it is destroyed.
    Handle GetHandle() const { return mHandle; }
    /// The id scene files use for this object; unique within its scene.
    std::int64_t FileId() const { return mFileId; }
    /// Position in scene order (creation order); lookups return the first in this order.
    std::uint64_t Sequence() const { return mSequence; }

    /// The object's name; not unique.
    const std::string& Name() const { return mName; }
    /// Renames the object (name lookups follow).
    void SetName(std::string name);
    /// The object's tag; "Untagged" by default.
    const std::string& Tag() const { return mTag; }
    /// Changes the tag (tag lookups follow).
    void SetTag(std::string tag);
    /// Whether the tag is exactly `tag`.
    bool CompareTag(std::string_view tag) const { return mTag == tag; }
    /// Physics layer, 0 to 31.
    int Layer() const { return mLayer; }
    /// Sets the layer; a value outside 0..31 is a logged configuration error and is ignored.
    void SetLayer(int layer);

    /// The object's own active flag.
    bool ActiveSelf() const { return mActiveSelf; }
    /// Active itself and every parent active.
    bool ActiveInHierarchy() const { return mActiveInHierarchy; }
    /// Activates or deactivates the object and so its subtree; components are enabled or
    /// disabled accordingly, and deactivation ends their routines.
    void SetActive(bool active);
    /// Whether Destroy was called on it or on a parent; it goes away at the end of the frame.
    bool IsDestroyQueued() const { return mDestroyQueued; }

    /// The parent, or null at the scene root.
    SceneObject* Parent() const { return mParent; }
    /// The direct children, in the order they were attached.
    const std::vector<SceneObject*>& Children() const { return mChildren; }
    /// The child at `index`; null, with an error line, when out of range.
    SceneObject* Child(std::size_t index) const;
    /// Moves the object under a new parent (null: the scene root). With keepWorld the world
    /// placement stays; without, the local one does.
    void SetParent(SceneObject* parent, bool keepWorld = true);
    /// A direct child by name, or a descendant by a path like "Panel/Button"; null if none.
    SceneObject* FindChild(std::string_view path) const;
    /// Whether this object is `other` or lies below it.
    bool IsChildOf(const SceneObject& other) const;
    /// The top of this object's hierarchy.
    SceneObject& Root();
    /// "Root/Child/Grandchild".
    std::string Path() const;

    // Transform.
    /// Position relative to the parent.
    const Vec3& LocalPosition() const { return mLocalPosition; }
    /// Rotation relative to the parent.
    const Quat& LocalRotation() const { return mLocalRotation; }
    /// Scale relative to the parent.
    const Vec3& LocalScale() const { return mLocalScale; }
    /// Sets the position relative to the parent.
    void SetLocalPosition(const Vec3& p);
    /// Sets the rotation relative to the parent (normalised).
    void SetLocalRotation(const Quat& q);
    /// Sets the scale relative to the parent.
    void SetLocalScale(const Vec3& s);
    /// World position.
    Vec3 Position() const {
        if (mWorldDirty & kDirtyPosition) RefreshPosition();
        return mWorldPosition;
    }
    /// Moves the object to a world position.
    void SetPosition(const Vec3& p);
    /// World rotation.
    Quat Rotation() const {
        if (mWorldDirty & kDirtyRotation) RefreshRotation();
        return mWorldRotation;
    }
    /// Turns the object to a world rotation.
    void SetRotation(const Quat& q);
    /// Sets the world position, then the world rotation.
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    /// Local Euler angles in degrees (see EulerAngles()).
    Vec3 LocalEulerAngles() const { return EulerAngles(mLocalRotation); }
    /// Sets the local rotation from Euler angles in degrees.
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(Euler(degrees)); }
    /// World Euler angles in degrees.
    Vec3 EulerAnglesWorld() const { return EulerAngles(Rotation()); }
    /// World direction of the local forward axis (+z).
    Vec3 Forward() const { return Rotation() * Axis::Forward; }
    /// World direction of the local right axis (+x).
    Vec3 Right() const { return Rotation() * Axis::Right; }
    /// World direction of the local up axis (+y).
    Vec3 Up() const { return Rotation() * Axis::Up; }
    /// World scale, the product of the scales up the hierarchy.
    Vec3 LossyScale() const {
        if (mWorldDirty & kDirtyScale) RefreshScale();
        return mWorldScale;
    }
    /// Local to world matrix (position, rotation and scale up the hierarchy).
    Mat4 LocalToWorld() const { return WorldMatrix(); }
    /// A local point in world space, scale included.
    Vec3 TransformPoint(const Vec3& local) const;
    /// A world point in local space, scale included.
    Vec3 InverseTransformPoint(const Vec3& world) const;
    /// A local direction in world space; rotation only.
    Vec3 TransformDirection(const Vec3& local) const { return Rotation() * local; }
    /// A world direction in local space; rotation only.
    Vec3 InverseTransformDirection(const Vec3& world) const;
    /// Turns the object so its forward points at `target`; nothing when it is at the target.
    void LookAt(const Vec3& target, const Vec3& up = Axis::Up);
    /// Moves the object by `delta` in world space.
    void Translate(const Vec3& delta) { SetPosition(Position() + delta); }
    /// Rotates by Euler angles in degrees about the local axes.
    void Rotate(const Vec3& degrees) { SetLocalRotation(mLocalRotation * Euler(degrees)); }
    /// Changes whenever this object's local transform changes.
    std::uint64_t TransformVersion() const { return mTransformVersion; }
    /// Changes whenever any object's local transform changes (services use it to skip work).
    static std::uint64_t TransformEpoch();
    /// Counts a service that follows this object's world placement (physics, for its bodies and
    /// colliders); `false` takes one back.
    void WatchTransform(bool watch);
    /// Changes whenever a watched object, or any object with children, moves: a leaf nobody
    /// watches (a shot, an effect) moving leaves it alone.
    static std::uint64_t WatchedTransformEpoch();

    // Components.
    /// Adds a T (registered or not) and returns it.
    template <class T>
    T& AddComponent();
    /// Adds a component of a registered type; null (with an error line) when it cannot be made.
    Component* AddComponent(const TypeInfo& type);
    /// Every component, in the order they were added.
    const std::vector<std::unique_ptr<Component>>& Components() const { return mComponents; }
    /// The first component that is a T, or null.
    template <class T>
    T* GetComponent() const;
    /// The first component whose type is `type` or derives from it.
    Component* GetComponent(const TypeInfo& type) const;
    /// Every component that is a T, in the order they were added.
    template <class T>
    std::vector<T*> GetComponents() const;
    /// The first T on this object or below it (active objects only unless includeInactive).
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    /// Every T on this object and below it, pre-order (active objects only unless includeInactive).
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// The first T on this object or above it.
    template <class T>
    T* GetComponentInParent() const;

    /// Calls the operation `name` on every component of this object: the one taking a value of
    /// the value's type, else the one taking no value. A required receiver that is missing is an
    /// error line. Returns whether a receiver was found. Inactive objects receive nothing.
    bool SendMessage(std::string_view name, const Arg& value = {},
                     SendMode mode = SendMode::RequireReceiver);

private:
    friend class Scene;
    friend class SceneSerializer;
    SceneObject(Scene& scene, std::string name, std::uint64_t sequence, std::int64_t fileId);
    void AttachComponent(std::unique_ptr<Component> component, const TypeInfo& type);
    void RefreshActive(bool parentActive);
    /// Pre-order walk; stops when fn returns false (and then returns false).
    bool Visit(bool includeInactive, const std::function<bool(const SceneObject&)>& fn) const;
    void TouchTransform();
    /// Writes the local transform as a scene file or a copy holds it: as given, without counting
    /// a move (the object is being built).
    void PlaceLocal(const Vec3& position, const Quat& rotation, const Vec3& scale);

    // World placement, cached, roots included. A read recomputes only what went stale, with the
    // same operations in the same order as a walk up the hierarchy, so the bits are the same.
    // A value is made clean only from clean values of the parent (or of the object), and a mark
    // covers the whole subtree: so an object with every bit dirty has a subtree with every bit
    // dirty, and marking stops there.
    enum : std::uint8_t {
        kDirtyMatrix = 1,
        kDirtyInverse = 2,
        kDirtyRotation = 4,
        kDirtyScale = 8,
        kDirtyPosition = 16,
        kDirtyAll = 31,
    };
    /// Marks this object's world values and its subtree's stale.
    void MarkWorldDirty();
    const Mat4& WorldMatrix() const {
        if (mWorldDirty & kDirtyMatrix) RefreshMatrix();
        return mWorldMatrix;
    }
    const Mat4& WorldInverse() const;
    void RefreshMatrix() const;
    void RefreshPosition() const;
    void RefreshRotation() const;
    void RefreshScale() const;

    Scene* mScene;
    Handle mHandle;
    std::uint64_t mSequence;
    std::int64_t mFileId;
    std::string mName;
    std::string mTag = "Untagged";
    int mLayer = 0;
    bool mActiveSelf = true;
    bool mActiveInHierarchy = false;
    bool mDestroyQueued = false;
    bool mActivationDeferred = false;
    SceneObject* mParent = nullptr;
    std::vector<SceneObject*> mChildren;
    Vec3 mLocalPosition{0};
    Quat mLocalRotation{1, 0, 0, 0};
    Vec3 mLocalScale{1};
    std::uint64_t mTransformVersion = 0;
    mutable std::uint8_t mWorldDirty = kDirtyAll;
    mutable Quat mWorldRotation{1, 0, 0, 0};
    mutable Vec3 mWorldPosition{0};
    mutable Vec3 mWorldScale{1};
    mutable Mat4 mWorldMatrix{1};
    mutable Mat4 mWorldInverse{1};
    int mTransformWatchers = 0;
    std::vector<std::unique_ptr<Component>> mComponents;
};

template <class T>
T& SceneObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>();
    T& ref = *component;
    AttachComponent(std::move(component), Registry::TypeOf<T>());
    return ref;
}

/// The component as a T (its class, a base or an interface it implements), or null. Lookups by
/// type run every frame: the answer for the component's type is found by one dynamic_cast and
/// kept in the type's description.
template <class T>
T* ComponentAs(Component& c) {
    if constexpr (std::is_same_v<T, Component>) {
        return &c;
    } else {
        static const std::size_t slot = TypeInfo::NewCastSlot();
        if (!c.Type().Answer(slot, [&] { return dynamic_cast<T*>(&c) != nullptr; })) return nullptr;
        if constexpr (std::is_base_of_v<Component, T>)
            return static_cast<T*>(&c);
        else
            return dynamic_cast<T*>(&c);  // across to an interface
    }
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : mComponents)
        if (auto* t = ComponentAs<T>(*c)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : mComponents)
        if (auto* t = ComponentAs<T>(*c)) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    Visit(includeInactive, [&](const SceneObject& o) {
        found = o.GetComponent<T>();
        return found == nullptr;
    });
    return found;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    Visit(includeInactive, [&](const SceneObject& o) {
        for (T* t : o.GetComponents<T>()) out.push_back(t);
        return true;
    });
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->mParent)
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return mObject->GetComponent<T>();
}

}  // namespace engine
