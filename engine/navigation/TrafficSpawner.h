#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class SceneObject;

/// Keeps `carCount` ambient cars driving on the navigation mesh around its object: cars come in
/// between `minSpawnDistance` and `spawnRadius` from it, drive to points around it, and those
/// that fall farther than `despawnDistance` behind are taken back and come in again near it.
/// Moving the object moves the traffic.
class TrafficSpawner : public Component {
public:
    /// An inactive object copied for each car (a Renderable and a NavMeshAgent); empty: a
    /// plain box-shaped car of the engine's own.
    Ref<SceneObject> carTemplate;
    int carCount = 6;  ///< cars kept in traffic
    float spawnRadius = 40;  ///< metres; cars come in no farther than this
    float minSpawnDistance = 15;  ///< metres; and no nearer, out of the player's way
    float despawnDistance = 70;  ///< metres; cars farther than this are taken back
    float destinationRadius = 40;  ///< metres around the spawner where cars drive to
    float carSpeed = 8;  ///< m/s, for the engine's own car (a template keeps its agent's)

    /// Cars in traffic now (active ones).
    std::vector<SceneObject*> Cars() const;
    /// Cars made so far, in traffic or spare.
    std::size_t MadeCount() const { return mCars.size(); }
    /// Cars taken back so far.
    int DespawnCount() const { return mDespawns; }

    /// Takes back cars that fell behind, sends arrived ones on, brings new ones in.
    void OnUpdate() override;
    /// The spare and driving cars go with the spawner.
    void OnDestroy() override;

private:
    float Random01();
    SceneObject* MakeCar();
    bool SpawnOne(const Vec3& center);
    void SendOn(SceneObject& car, const Vec3& center);

    std::vector<Ref<SceneObject>> mCars;
    int mDespawns = 0;
    int mMade = 0;
    bool mWarned = false;
};

}  // namespace engine
