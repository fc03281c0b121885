#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneSystem.h"
#include "engine/navigation/NavMesh.h"

class dtCrowd;

namespace engine {

class Scene;
class Component;
class NavMeshAgent;
class NavMeshSettings;

/// The navigation of one scene (every scene gets one): its navigation mesh and the crowd that
/// steers its agents. The mesh is made at the first physics step from the scene's static
/// colliders and the scene's NavMeshSettings, loaded instead from the cache when the same input
/// was built before, and made again when that geometry changes and then holds still (it is
/// looked at every fifth step; two looks must agree).
/// The crowd steps once per physics step, before the physics world.
class NavigationSystem final : public SceneSystem {
public:
    /// No mesh and no agents yet.
    explicit NavigationSystem(Scene& scene);
    /// Frees the crowd and the mesh; agents still enabled are left off the mesh.
    ~NavigationSystem() override;
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    /// The navigation of a scene (null only for a scene made without this module).
    static NavigationSystem* Of(const Scene& scene);

    /// Frame-loop hook: Refresh(), then one crowd step of `dt` seconds.
    void FixedStep(float dt) override;
    /// Before the physics world, so that velocities handed to bodies apply in the same step.
    int Order() const override { return -10; }

    /// Makes, loads or keeps the mesh according to the static geometry now.
    void Refresh();
    /// Makes or loads the mesh if the scene has not had one made yet (the first physics step
    /// does it otherwise); for components that need the mesh in their first frame.
    void Prepare() {
        if (!mRefreshed) Refresh();
    }
    /// Makes or loads the mesh now, whatever changed.
    void Rebuild();
    /// The mesh, or null when the scene has none.
    const NavMesh* Mesh() const { return mMesh.Valid() ? &mMesh : nullptr; }
    /// The nearest mesh point within `maxDistance` metres of `point`; false when none.
    bool SamplePosition(const Vec3& point, float maxDistance, Vec3& onMesh) const;
    /// A point of the mesh about `radius` metres around `center` (reachable from the mesh point
    /// nearest the centre), drawn with `random01` (values in [0, 1)); false when none.
    bool RandomPointAround(const Vec3& center, float radius, const std::function<float()>& random01,
                           Vec3& onMesh) const;

    /// Meshes made by Recast so far.
    int BuildCount() const { return mBuildCount; }
    /// Meshes taken from the cache so far.
    int CacheLoadCount() const { return mCacheLoadCount; }
    /// The hash of the current mesh's input (64 hex digits), or empty.
    const std::string& MeshKey() const { return mKey; }
    /// Where a mesh of that input hash is cached: <data directory>/navmesh/<key>.navmesh.
    static std::string CachePath(const std::string& key);
    /// Agents taking part now.
    std::size_t AgentCount() const { return mAgents.size(); }

    // Called by the components.
    /// The scene's settings from now on.
    void SetSettings(NavMeshSettings* settings);
    /// No settings, if they were these.
    void ClearSettings(NavMeshSettings* settings);
    /// An agent joins (placed on the mesh at the next step).
    void AddAgent(NavMeshAgent& agent);
    /// An agent leaves.
    void RemoveAgent(NavMeshAgent& agent);
    /// Sends a placed agent to its destination now; false when no mesh point is near it.
    bool RequestDestination(NavMeshAgent& agent);
    /// Stops a placed agent's path.
    void CancelDestination(NavMeshAgent& agent);
    /// Puts an agent on the mesh at the point nearest `position`; false when none.
    bool PlaceAgent(NavMeshAgent& agent, const Vec3& position);

private:
    std::uint64_t Signature();
    void BuildMesh(std::uint64_t signature);
    void CollectGeometry(NavGeometry& geometry);
    void MakeCrowd(int capacity);
    void Unplace(NavMeshAgent& agent);
    void SyncAgent(NavMeshAgent& agent, float dt);
    void ReadAgent(NavMeshAgent& agent, float dt);
    bool SnapTarget(const Vec3& wanted, Vec3& onMesh, std::uint32_t& polygon) const;

    Scene& mScene;
    NavMeshSettings* mSettings = nullptr;
    NavMesh mMesh;
    dtCrowd* mCrowd = nullptr;
    int mCapacity = 0;
    float mCrowdRadius = 0;
    std::vector<NavMeshAgent*> mAgents;
    std::vector<Component*> mColliders;  // kept between steps: no allocation per step
    bool mRefreshed = false;
    int mStepsSinceCheck = 0;
    std::uint64_t mBuiltSignature = 0;
    std::uint64_t mPendingSignature = 0;
    std::string mKey;
    int mBuildCount = 0;
    int mCacheLoadCount = 0;
};

}  // namespace engine
