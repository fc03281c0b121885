/*
 * Routes calls that give a pool name, or just an instance, to the right ObjectPool. Spawning goes
 * from the name through ObjectPool::Find to that pool's Spawn, with a new ObjectPool added on the
 * way when the template has none. Taking back goes from the instance through its PooledObject tag
 * to the pool that made it. Nothing is stored here: the pools and the tags hold the state.
 */
#include "engine/pool/Pool.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/pool/ObjectPool.h"
#include "engine/pool/PooledObject.h"

namespace engine {

namespace {
void NoPool(std::string_view poolName) {
    Log::Error("pool \"" + std::string(poolName) + "\" does not exist");
}

// Shared first step of both Despawn calls. A null object and one without a pool leave different
// error lines here, so the callers need no message of their own.
ObjectPool* OwnerOf(SceneObject* instance, std::string_view what) {
    if (!instance) {
        Log::Error("pool: no object given to " + std::string(what));
        return nullptr;
    }
    ObjectPool* pool = Pool::PoolOf(instance);
    if (!pool) Log::Error("object \"" + instance->Name() + "\" was not handed out by a pool");
    return pool;
}
}  // namespace

SceneObject* Pool::Spawn(std::string_view poolName, const Vec3& position, const Quat& rotation) {
    ObjectPool* pool = ObjectPool::Find(poolName);
    if (!pool) {
        NoPool(poolName);
        return nullptr;
    }
    return pool->Spawn(position, rotation);
}

SceneObject* Pool::Spawn(std::string_view poolName, const SceneObject* templateObject,
                         const Vec3& position, const Quat& rotation) {
    // Looked up by name alone first: an unknown name is then reported before a null template, and
    // a template new to the name has an object to carry its pool.
    ObjectPool* first = ObjectPool::Find(poolName);
    if (!first) {
        NoPool(poolName);
        return nullptr;
    }
    if (!templateObject) {
        Log::Error("pool \"" + std::string(poolName) + "\": no template object given");
        return nullptr;
    }
    ObjectPool* pool = ObjectPool::Find(poolName, *templateObject);
    if (!pool) {
        pool = &first->Object().AddComponent<ObjectPool>();
        pool->poolName = std::string(poolName);
        pool->templateObject = Ref<SceneObject>(const_cast<SceneObject*>(templateObject));
    }
    return pool->Spawn(position, rotation);
}

SceneObject* Pool::SpawnOrProvide(Scene& scene, std::string_view poolName,
                                  const SceneObject& templateObject, const Vec3& position,
                                  const Quat& rotation) {
    if (!ObjectPool::Find(poolName)) {
        auto& pool = scene.CreateObject(std::string(poolName)).AddComponent<ObjectPool>();
        pool.poolName = std::string(poolName);
        pool.templateObject = Ref<SceneObject>(const_cast<SceneObject*>(&templateObject));
        return pool.Spawn(position, rotation);
    }
    // The name is known by now, so this finds the template's own pool or adds one beside the
    // first.
    return Spawn(poolName, &templateObject, position, rotation);
}

void Pool::Release(SceneObject& instance) {
    if (ObjectPool* pool = PoolOf(&instance)) {
        pool->Despawn(instance);
        return;
    }
    instance.GetScene().Destroy(instance);
}

bool Pool::Despawn(SceneObject* instance) {
    ObjectPool* pool = OwnerOf(instance, "take back");
    return pool && pool->Despawn(*instance);
}

bool Pool::Despawn(SceneObject* instance, float seconds) {
    ObjectPool* pool = OwnerOf(instance, "take back");
    return pool && pool->Despawn(*instance, seconds);
}

bool Pool::IsSpawned(const SceneObject* object) {
    const PooledObject* tag = object ? object->GetComponent<PooledObject>() : nullptr;
    const ObjectPool* pool = tag ? tag->Pool() : nullptr;
    const int slot = pool ? pool->SlotOf(*object, tag) : -1;
    return slot >= 0 && pool->mSlots[static_cast<std::size_t>(slot)].out;
}

// A tag that names a pool is not proof enough: SlotOf must also find this object there, and a
// negative slot gives null.
ObjectPool* Pool::PoolOf(const SceneObject* instance) {
    if (!instance) return nullptr;
    const PooledObject* tag = instance->GetComponent<PooledObject>();
    ObjectPool* pool = tag ? tag->Pool() : nullptr;
    return pool && pool->SlotOf(*instance, tag) >= 0 ? pool : nullptr;
}

}  // namespace engine
