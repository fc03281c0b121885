#pragma once

#include <string_view>

#include "engine/core/Math.h"

namespace engine {

class Scene;
class SceneObject;
class ObjectPool;

/// The object pools addressed by pool name (see ObjectPool). Unknown names and objects that no
/// pool handed out are error lines; the calls then do nothing.
class Pool {
public:
    /// An instance from the first pool of that name, placed and activated; null on error.
    static SceneObject* Spawn(std::string_view poolName, const Vec3& position,
                              const Quat& rotation);
    /// An instance of `templateObject` from the pool of that name. A name known with other
    /// templates only takes this template on (a new ObjectPool beside the first, no preload).
    static SceneObject* Spawn(std::string_view poolName, const SceneObject* templateObject,
                              const Vec3& position, const Quat& rotation);
    /// Spawn with a template, but a name that no pool has yet gets a pool first, on a new root
    /// object of `scene` named after it, so launchers and effects need no pool set up.
    static SceneObject* SpawnOrProvide(Scene& scene, std::string_view poolName,
                                       const SceneObject& templateObject, const Vec3& position,
                                       const Quat& rotation);
    /// Gives an instance back to its pool if a pool made it, else destroys it.
    static void Release(SceneObject& instance);
    /// Gives an instance back to its pool at once. False when it was already back.
    static bool Despawn(SceneObject* instance);
    /// Gives an instance back to its pool after `seconds` of game time (see ObjectPool).
    static bool Despawn(SceneObject* instance, float seconds);
    /// Whether the object is a pool instance that is handed out now.
    static bool IsSpawned(const SceneObject* object);
    /// The pool that made this instance, or null.
    static ObjectPool* PoolOf(const SceneObject* instance);
};

}  // namespace engine
