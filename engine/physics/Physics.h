#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class Collider;
class Rigidbody;
class PhysicsWorld;

/// Length used for a query with no distance limit, metres.
inline constexpr float kUnlimitedDistance = 100000.0f;

/// Whether trigger colliders take part in a query.
enum class QueryTriggers { Collide, Ignore };

/// The nearest hit of a ray or sphere cast.
struct RaycastHit {
    Vec3 point{0};  ///< world position of the hit, metres
    Vec3 normal{0, 1, 0};  ///< world unit surface normal at the hit
    float distance = 0;  ///< metres along the cast direction from its origin
    Ref<Collider> collider;  ///< the collider hit
    Ref<Rigidbody> rigidbody;  ///< its rigid body, empty for static geometry
};

/// Queries on the active scene's physics world and the engine-wide layer collision matrix.
class Physics {
public:
    /// Gravity of new worlds, m/s².
    static constexpr Vec3 kDefaultGravity{0, -9.81f, 0};

    /// The active scene's world, or null when there is no engine.
    static PhysicsWorld* ActiveWorld();

    /// The nearest collider along a ray from `origin` along `direction` (any length), up to
    /// `maxDistance` metres, on the layers of `mask`. Colliders the ray starts inside are not hit.
    static std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction,
                                             float maxDistance = kUnlimitedDistance,
                                             LayerMask mask = kAllLayers,
                                             QueryTriggers triggers = QueryTriggers::Collide);
    /// Every collider along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction,
                                              float maxDistance = kUnlimitedDistance,
                                              LayerMask mask = kAllLayers,
                                              QueryTriggers triggers = QueryTriggers::Collide);
    /// The nearest collider swept by a sphere of `radius` metres moved from `origin` along
    /// `direction` up to `maxDistance` metres. Colliders the sphere overlaps at its start are
    /// not hit.
    static std::optional<RaycastHit> SphereCast(const Vec3& origin, float radius,
                                                const Vec3& direction,
                                                float maxDistance = kUnlimitedDistance,
                                                LayerMask mask = kAllLayers,
                                                QueryTriggers triggers = QueryTriggers::Collide);
    /// Colliders touching or inside the sphere, ordered by their object's scene order, then by
    /// their place among the object's components.
    static std::vector<Ref<Collider>> OverlapSphere(
        const Vec3& center, float radius, LayerMask mask = kAllLayers,
        QueryTriggers triggers = QueryTriggers::Collide);
    /// The same into `out` (cleared first); returns the count.
    static std::size_t OverlapSphere(const Vec3& center, float radius,
                                     std::vector<Ref<Collider>>& out, LayerMask mask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::Collide);

    /// Whether layers `a` and `b` (0..31) collide; every pair does but those the content's
    /// layer file keeps apart ("ignoreCollisions"), until changed. Out-of-range layers are a
    /// logged configuration error and change nothing. Engine-wide, lasts until changed again or
    /// until the layer file is read again (another content directory).
    static void SetLayerCollision(int a, int b, bool collide);
    /// The same by layer names (Layers); an unknown name is a logged configuration error,
    /// changes nothing and returns false.
    static bool SetLayerCollision(std::string_view a, std::string_view b, bool collide);
    /// Whether layers `a` and `b` collide; false for a layer outside 0..31.
    static bool LayerCollision(int a, int b);
    /// The layers that layer `layer` collides with; none for a layer outside 0..31.
    static LayerMask LayerCollisionMask(int layer);
    /// Back to the content's matrix: every pair collides but those the layer file keeps apart.
    static void ResetLayerCollisions();
    /// Changes whenever the matrix changes.
    static std::uint64_t LayerMatrixVersion();

    /// The mask of one layer (0..31), no layer for one outside that range.
    static LayerMask LayerBit(int layer) { return LayerMask::Of(layer); }
};

}  // namespace engine
