#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class PooledObject;

/// Copies of one template object, handed out and taken back instead of created and destroyed.
/// Several pools may share a name (one per template); Pool:: addresses them by that name.
/// Instances are root objects of the pool's scene, kept inactive while in the pool; their
/// PoolListener components are told when they are handed out and taken back. Destroying the
/// pool destroys its instances.
class ObjectPool : public Component {
public:
    /// Name the game asks for ("VBullet").
    std::string poolName;
    /// The object copied for each instance; normally an inactive object of the scene.
    Ref<SceneObject> templateObject;
    /// Instances made when the pool comes alive, before any is asked for.
    int preloadCount = 0;

    /// Known to Pool:: and Find from now on.
    ObjectPool();
    /// Forgotten by Pool:: and Find.
    ~ObjectPool() override;

    /// The first pool of that name in the active scene (then any scene), or null.
    static ObjectPool* Find(std::string_view poolName);
    /// The pool of that name whose template is `templateObject`, or null.
    static ObjectPool* Find(std::string_view poolName, const SceneObject& templateObject);

    /// Hands out an instance placed at a world position and rotation, activated, its listeners
    /// told. Makes a new instance when every one is out. Null (with an error line) when there is
    /// no template or it cannot be copied.
    SceneObject* Spawn(const Vec3& position, const Quat& rotation);
    /// Takes an instance back at once: listeners told, moved to the scene root, deactivated.
    /// False (with an error line) when it is not this pool's; false when it is already back.
    bool Despawn(SceneObject& instance);
    /// Takes an instance back after `seconds` of game time, unless it came back sooner (a
    /// later hand-out is not affected). The earliest of several requests wins.
    bool Despawn(SceneObject& instance, float seconds);
    /// Makes instances until the pool holds `count` in all; a negative count is an error line.
    void Preload(int count);

    /// Whether the object is an instance of this pool.
    bool Owns(const SceneObject& object) const;
    /// Whether the object is an instance of this pool that is handed out now.
    bool IsSpawned(const SceneObject& object) const;
    /// Instances alive, out and in.
    int CountAll() const;
    /// Instances handed out now.
    int CountSpawned() const;

    /// Takes back the instances whose timed return is due; run by the pool's own timed call.
    void ReturnDue();

    /// Preloads (fields from a scene file are set by now).
    void OnCreate() override;
    /// Preloads up to a count set in code after the component was added.
    void OnStart() override;
    /// Destroys every instance, handed out or not.
    void OnDestroy() override;

private:
    struct Slot {
        Ref<SceneObject> object;
        std::uint32_t serial = 0;  // changes at every take-back, cancelling timed ones
        bool out = false;
    };
    struct TimedReturn {
        double due = 0;  // game time
        std::uint32_t slot = 0;
        std::uint32_t serial = 0;
    };

    friend class Pool;
    bool MakeInstance(std::uint32_t slot);
    int SlotOf(const SceneObject& object) const;
    // With the object's tag already found (a lookup by type is the cost of the check).
    int SlotOf(const SceneObject& object, const PooledObject* tag) const;
    void DespawnSlot(std::uint32_t slot);
    void ArmTimer();

    std::vector<Slot> mSlots;
    std::vector<std::uint32_t> mFree;  // slots in the pool, last in first out
    std::vector<TimedReturn> mTimed;  // ascending due, first asked first for equal ones
    std::vector<TimedReturn> mDue;  // scratch, kept to hold its capacity
    double mArmedDue = 0;
    bool mArmed = false;
    int mPreloadedTo = 0;
    bool mReturning = false;
};

}  // namespace engine
