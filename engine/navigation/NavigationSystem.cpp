/*
 * Keeps a scene's navigation mesh and Detour crowd in step with its static colliders, and its
 * agents in step with the crowd. FixedStep drives it all: at intervals Refresh compares a
 * signature of settings and colliders with the built one, and a settled change makes BuildMesh
 * load or build a mesh and MakeCrowd place the agents again. In each step with a crowd, SyncAgent
 * pushes object positions and wishes in, the crowd moves, and ReadAgent carries the results back.
 * An agent's mCrowdIndex is its slot in the current crowd, or -1, so it must be reset whenever
 * that crowd goes. The crowd points into the mesh and is therefore freed first.
 */
#include "engine/navigation/NavigationSystem.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Profile.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshSettings.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PlaneCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

namespace {

// The constant exists for the side effect of its initialiser, which registers the factory.
const bool kRegistered =
    RegisterSceneSystem([](Scene& scene) { return std::make_unique<NavigationSystem>(scene); });

constexpr int kFirstCapacity = 64;
// Counted in steps, not seconds: at 50 steps a second a check comes every 0.1 s.
constexpr int kGeometryCheckInterval = 5;  // physics steps
constexpr float kArriveTolerance = 0.05f;  // metres; the crowd's own slowing never quite ends
// Much wider than the arrival tolerance on purpose: an agent nudged a little by its neighbours
// would otherwise set off again at once and jostle them for ever.
constexpr float kRejoinDistance = 0.75f;  // pushed this far past the stop, an agent walks back
constexpr float kTeleportDistance = 3;  // farther moves re-place the agent instead of sliding
// ReadCache compares this exactly, line break included, so changing the text makes existing cache
// files count as unusable and be built again.
constexpr std::string_view kCacheMagic = "robotruck-navmesh 1\n";

// ---- Hashing the static geometry ----

struct Fnv {
    std::uint64_t h = 1469598103934665603ULL;
    // Xor, then multiply, with unsigned wrap-around. The state carries over between calls, so the
    // order in which fields are fed in is part of the result.
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ULL;
    }
    // Hashes the bit pattern, so 0 and -0 count as different values.
    void Float(float f) { Bytes(&f, sizeof f); }
    void Vec(const Vec3& v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
};

void AppendBytes(std::string& out, const void* p, std::size_t n) {
    out.append(static_cast<const char*>(p), n);
}

// Starts at the object itself and climbs through its parents, so a collider on a child of an agent
// is found too. An agent further down does not exclude a collider above it.
bool OnAgent(const SceneObject& object) {
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (o->GetComponent<NavMeshAgent>()) return true;
    return false;
}

// Colliders that stand still: no rigid body, solid, and not carried by an agent (a monster's
// own capsule would otherwise cut a hole where it stands).
bool IsStaticGeometry(const Collider& c) {
    return c.IsActiveAndEnabled() && !c.isTrigger && !c.AttachedRigidbody() && !OnAgent(c.Object());
}

// The twelve triangles of a box, faces outward, through `toWorld`.
void AddBox(NavGeometry& g, const Mat4& toWorld, const Vec3& center, const Vec3& half) {
    Vec3 corner[8];
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of the index choose the positive side in x, y and z: corner 5 (binary
        // 101) is +x, -y, +z.
        const Vec3 local = center + Vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y,
                                         i & 4 ? half.z : -half.z);
        corner[i] = Vec3(toWorld * Vec4(local, 1));
    }
    const Vec3 middle = Vec3(toWorld * Vec4(center, 1));
    // Corners go round each face in turn, so that splitting along the diagonal from first to third
    // covers it once. In plain index order 0, 1, 2, 3 the two triangles would overlap and leave a
    // gap.
    static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : kFaces) {
        for (const auto& t :
             {std::array<int, 3>{f[0], f[1], f[2]}, std::array<int, 3>{f[0], f[2], f[3]}}) {
            Vec3 a = corner[t[0]], b = corner[t[1]], c = corner[t[2]];
            const Vec3 centroid = (a + b + c) / 3.0f;
            // A normal pointing back toward the box's middle means the winding is inward. Testing
            // this after the transform spares the table a consistent winding and also holds under
            // mirroring scales; a top face wound the wrong way would not be walkable.
            if (Dot(Cross(b - a, c - a), centroid - middle) < 0) std::swap(b, c);
            g.AddTriangle(a, b, c);
        }
    }
}

// Scratch of the random-point query, which takes a plain function.
thread_local const std::function<float()>* tRandom = nullptr;
float CallRandom() {
    const float v = (*tRandom)();
    // Detour wants values from 0 up to but not including 1. Anything else becomes 0, NaN too,
    // since it fails both comparisons.
    return v >= 0 && v < 1 ? v : 0;
}

}  // namespace

NavigationSystem::NavigationSystem(Scene& scene) : mScene(scene) {}

NavigationSystem::~NavigationSystem() {
    // Agents may outlive the system, so none may keep a pointer to it or a slot in its crowd.
    for (NavMeshAgent* a : mAgents) {
        a->mSystem = nullptr;
        a->mCrowdIndex = -1;
    }
    // Done in the body because members, the mesh among them, are destroyed after it, and the crowd
    // still refers to the mesh. Null is accepted.
    dtFreeCrowd(mCrowd);
}

NavigationSystem* NavigationSystem::Of(const Scene& scene) {
    return scene.GetSystem<NavigationSystem>();
}

void NavigationSystem::SetSettings(NavMeshSettings* settings) {
    // Nothing is rebuilt here: the next signature check notices the new settings.
    mSettings = settings;
}

void NavigationSystem::ClearSettings(NavMeshSettings* settings) {
    // Only the current settings can clear themselves. If another component has taken over in the
    // meantime, disabling the old one must not drop the new one.
    if (mSettings == settings) mSettings = nullptr;
}

// ---- The mesh ----

std::uint64_t NavigationSystem::Signature() {
    Fnv settings;
    // Zero is reserved for "no settings", so that adding or removing the settings component shows
    // up as a change.
    if (!mSettings) return 0;
    const NavMeshSettings& s = *mSettings;
    // useCache is left out, as it decides where a mesh comes from and not what it looks like;
    // switching it causes no rebuild.
    for (float v : {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope, s.cellSize,
                    s.cellHeight, s.planeExtent})
        settings.Float(v);
    // Each collider hashed on its own and the hashes added: the same set gives the same
    // signature in any order, so the colliders need no sorting at every check.
    std::uint64_t sum = settings.h, count = 0;
    // mColliders is scratch space shared with CollectGeometry, so its contents must not be relied
    // on across calls.
    mScene.FindComponentsUnordered(Registry::TypeOf<Collider>(), false, mColliders);
    for (Component* c : mColliders) {
        const auto& collider = static_cast<const Collider&>(*c);
        if (!IsStaticGeometry(collider)) continue;
        Fnv f;
        // With the handle in the hash, two equal colliders in the same place still differ, and
        // swapping one for an identical copy counts as a change. The cache key is made from
        // triangles instead, so such a swap can still end in a cache hit.
        const Handle handle = collider.GetHandle();
        f.Bytes(&handle.index, sizeof handle.index);
        f.Bytes(&handle.generation, sizeof handle.generation);
        const ShapeDesc d = collider.Describe();
        const int type = static_cast<int>(d.type);
        f.Bytes(&type, sizeof type);
        f.Vec(d.center);
        f.Vec(d.size);
        f.Float(d.radius);
        f.Float(d.height);
        f.Bytes(&d.direction, sizeof d.direction);
        // Stands in for the mesh's vertices, which are not read here, so hashing a large mesh
        // costs no more than hashing a small one.
        f.Bytes(&d.meshRevision, sizeof d.meshRevision);
        const Mat4 m = collider.Object().LocalToWorld();
        // The full world transform, so moving, turning or scaling a parent counts as well.
        f.Bytes(&m[0][0], sizeof(float) * 16);
        // Mixed once more, so that sums of similar colliders do not cancel out.
        std::uint64_t h = f.h ^ (f.h >> 29);
        h *= 0xBF58476D1CE4E5B9ULL;
        // Addition wraps and does not depend on order, which is what lets the unordered search
        // above be used.
        sum += h ^ (h >> 32);
        ++count;
    }
    Fnv total;
    total.Bytes(&sum, sizeof sum);
    total.Bytes(&count, sizeof count);
    // A real hash of 0 is moved to 1 to keep 0 free for a scene without settings.
    return total.h == 0 ? 1 : total.h;
}

// Needs mSettings to be set, as planes read their extent from it; BuildMesh calls this only then.
void NavigationSystem::CollectGeometry(NavGeometry& g) {
    // Order matters here, unlike in Signature: the triangles go into the cache key in the order
    // they are added.
    mScene.FindComponents(Registry::TypeOf<Collider>(), false, mColliders);
    for (Component* c : mColliders) {
        const auto& collider = static_cast<const Collider&>(*c);
        if (!IsStaticGeometry(collider)) continue;
        const SceneObject& o = collider.Object();
        const Mat4 toWorld = o.LocalToWorld();
        if (const auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
            AddBox(g, toWorld, box->center, box->size * 0.5f);
        } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
            // A sphere is stood in for by the box around it: radius 1 gives a cube of 2 m before
            // the object's scale, with its flat top at the height of the pole.
            AddBox(g, toWorld, sphere->center, Vec3(sphere->radius));
        } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&collider)) {
            Vec3 half(capsule->radius);
            // Half the height along the capsule's axis, but never less than the radius: radius 0.5
            // and height 2 along y give (0.5, 1, 0.5), while height 0.6 gives 0.5 and not 0.3. The
            // clamp keeps a bad direction from indexing outside the vector.
            half[std::clamp(capsule->direction, 0, 2)] =
                std::max(capsule->height * 0.5f, capsule->radius);
            AddBox(g, toWorld, capsule->center, half);
        } else if (dynamic_cast<const PlaneCollider*>(&collider)) {
            const float e = mSettings->planeExtent;
            // Built from position and rotation alone, so the object's scale does not change the
            // square: an extent of 50 gives 100 m by 100 m. The corner order makes the normals
            // point along the plane's own +y.
            const Vec3 p = o.Position();
            const Quat q = o.Rotation();
            const Vec3 a = p + q * Vec3(-e, 0, -e), b = p + q * Vec3(-e, 0, e),
                       c = p + q * Vec3(e, 0, e), d = p + q * Vec3(e, 0, -e);
            g.AddTriangle(a, b, c);
            g.AddTriangle(a, c, d);
        } else if (const auto* mesh = dynamic_cast<const MeshCollider*>(&collider)) {
            const int n = static_cast<int>(mesh->vertices.size());
            bool skipped = false;
            // The bound drops an incomplete triple at the end of the list.
            for (std::size_t i = 0; i + 2 < mesh->triangles.size(); i += 3) {
                const int ia = mesh->triangles[i], ib = mesh->triangles[i + 1],
                          ic = mesh->triangles[i + 2];
                // Checked before any vertex is read. One bad triangle costs only itself, and the
                // error is logged once per collider rather than once per triangle.
                if (ia < 0 || ib < 0 || ic < 0 || ia >= n || ib >= n || ic >= n) {
                    skipped = true;
                    continue;
                }
                const Vec3 a = Vec3(toWorld * Vec4(mesh->vertices[ia], 1));
                Vec3 b = Vec3(toWorld * Vec4(mesh->vertices[ib], 1));
                Vec3 c = Vec3(toWorld * Vec4(mesh->vertices[ic], 1));
                // Either winding may come from a modelling tool: the upper face is the walked one.
                if (Cross(b - a, c - a).y < 0) std::swap(b, c);
                g.AddTriangle(a, b, c);
            }
            if (skipped)
                Log::Error("MeshCollider on \"" + o.Path() +
                           "\": triangles with vertex indices out of range are left out of the "
                           "navigation mesh");
        }
    }
}

// The first call builds at once. Later, a signature other than the built one is built only when it
// equals the last differing one seen: with A built, checks that see B, C, C build C at the third.
void NavigationSystem::Refresh() {
    const std::uint64_t signature = Signature();
    if (!mRefreshed) {
        BuildMesh(signature);
    } else if (signature != mBuiltSignature) {
        // Geometry that keeps moving is not static: wait until it holds still for one step.
        if (signature == mPendingSignature) BuildMesh(signature);
        mPendingSignature = signature;
    }
}

void NavigationSystem::Rebuild() {
    // Skips the wait for geometry to settle. BuildMesh still consults the cache, so a rebuild may
    // end in a load.
    BuildMesh(Signature());
}

std::string NavigationSystem::CachePath(const std::string& key) {
    return (std::filesystem::path(DataFiles::Directory()) / "navmesh" / (key + ".navmesh"))
        .string();
}

namespace {

// A cache file: the magic line, the input hash, the SHA-256 of the tile, then the tile.
std::string CacheText(const std::string& key, const std::string& data) {
    std::string text(kCacheMagic);
    text += key + "\n" + Sha256Hex(data) + "\n";
    text += data;
    return text;
}

Result<NavMesh> ReadCache(const std::string& path, const std::string& key) {
    Result<std::string> text = ReadTextFile(path);
    if (!text) return Result<NavMesh>::Failure(text.Error());
    // Only views from here on: they point into `text`, which has to live until FromData has
    // returned.
    std::string_view rest = text.Value();
    if (rest.substr(0, kCacheMagic.size()) != kCacheMagic)
        return Result<NavMesh>::Failure("not a navigation mesh file");
    rest.remove_prefix(kCacheMagic.size());
    // After the magic come 64 characters of key, a line break, 64 of digest and another line
    // break, 130 in all. The size test has to come first, as it keeps the index accesses within
    // the text. The key is compared although the file name holds it too, which catches a renamed
    // or copied file.
    if (rest.size() < 130 || rest.substr(0, 64) != key || rest[64] != '\n' || rest[129] != '\n')
        return Result<NavMesh>::Failure("made from other geometry");
    const std::string_view digest = rest.substr(65, 64);
    const std::string_view data = rest.substr(130);
    // Verified before parsing, so a truncated or altered tile is turned away here, and BuildMesh
    // then falls back to the next source.
    if (Sha256Hex(data) != digest) return Result<NavMesh>::Failure("damaged");
    return NavMesh::FromData(data);
}

}  // namespace

void NavigationSystem::BuildMesh(std::uint64_t signature) {
    // Recorded before anything can fail: a build that fails is not tried again at each check, but
    // only when the input changes or Rebuild is called.
    mRefreshed = true;
    mBuiltSignature = signature;
    mPendingSignature = signature;
    for (NavMeshAgent* a : mAgents) {
        a->mCrowdIndex = -1;
        // Lets each agent warn once more, since the new mesh may leave it stranded for a new
        // reason.
        a->mWarnedNoMesh = false;
    }
    // The crowd has to go before the mesh is replaced, because it refers to the Detour mesh inside
    // it.
    dtFreeCrowd(mCrowd);
    mCrowd = nullptr;
    mCapacity = 0;
    mMesh = NavMesh();
    mKey.clear();

    const std::string scene = "navigation mesh of scene \"" + mScene.Name() + "\"";
    if (mSettings) {
        const NavMeshSettings& s = *mSettings;
        NavMeshBuildSettings build;
        build.agentRadius = s.agentRadius;
        build.agentHeight = s.agentHeight;
        build.agentMaxClimb = s.agentMaxClimb;
        build.agentMaxSlope = s.agentMaxSlope;
        build.cellSize = s.cellSize;
        build.cellHeight = s.cellHeight;
        NavGeometry geometry;
        CollectGeometry(geometry);

        // The leading tag is part of the key, so changing it makes all earlier cache files go
        // unfound.
        std::string input("navmesh input 1");
        // Copies the struct's raw bytes. It holds nothing but floats and so has no padding; a
        // member that brought padding in would let unspecified bytes change the key from run to
        // run. planeExtent is absent because its effect is already in the vertices.
        AppendBytes(input, &build, sizeof build);
        AppendBytes(input, geometry.vertices.data(), geometry.vertices.size() * sizeof(float));
        AppendBytes(input, geometry.triangles.data(), geometry.triangles.size() * sizeof(int));
        const std::string key = Sha256Hex(input);

        bool loaded = false;
        if (s.useCache) {
            // A bake shipped with the content first (read-only), then the data directory's cache.
            for (const std::string& path :
                 {Content::PathOf("navmesh/" + key + ".navmesh"), CachePath(key)}) {
                // A missing file is the normal case and is passed over without a warning.
                if (!FileExists(path)) continue;
                Result<NavMesh> cached = ReadCache(path, key);
                if (cached) {
                    mMesh = std::move(cached.Value());
                    loaded = true;
                    ++mCacheLoadCount;
                    Log::Info(scene + " loaded from " + path);
                    break;
                }
                Log::Warning(scene + ": cached file " + path + " is not usable (" + cached.Error() +
                             "); building it again");
            }
        }
        if (!loaded) {
            Result<NavMesh> built = NavMesh::Build(geometry, build);
            if (built) {
                mMesh = std::move(built.Value());
                ++mBuildCount;
                Log::Info(scene + " built: " + std::to_string(mMesh.PolygonCount()) + " polygons");
                if (s.useCache) {
                    const std::string path = CachePath(key);
                    std::error_code ec;
                    // The error code goes unread because a missing directory makes the write below
                    // fail, and that is reported. A failed save costs only another build next
                    // time; the mesh in memory stays in use.
                    std::filesystem::create_directories(std::filesystem::path(path).parent_path(),
                                                        ec);
                    const Status saved = WriteFileAtomic(path, CacheText(key, mMesh.Data()));
                    if (!saved) Log::Warning(scene + " not cached: " + saved.Error());
                }
            } else {
                Log::Warning(scene + " not built: " + built.Error());
            }
        }
        // Without a mesh the key stays empty, as cleared above.
        if (mMesh.Valid()) mKey = key;
    }
    // Doubles from 64 until all agents fit: 100 agents get 128 slots.
    int capacity = kFirstCapacity;
    while (capacity < static_cast<int>(mAgents.size())) capacity *= 2;
    // Called even without a mesh: no crowd is made then, but placing the agents still logs why
    // they stay put.
    MakeCrowd(capacity);
}

bool NavigationSystem::SamplePosition(const Vec3& point, float maxDistance, Vec3& onMesh) const {
    // Written as a negated comparison so that NaN is refused along with negative distances.
    if (!mMesh.Valid() || !(maxDistance >= 0)) return false;
    Vec3 nearest;
    if (!mMesh.NearestPoint(point, Vec3(maxDistance), nearest)) return false;
    // The search covers a box, whose corners lie beyond maxDistance: with 1 m, a point 0.9 m away
    // in both x and z is 1.27 m off and is refused.
    if (Distance(nearest, point) > maxDistance) return false;
    onMesh = nearest;
    return true;
}

bool NavigationSystem::RandomPointAround(const Vec3& center, float radius,
                                         const std::function<float()>& random01,
                                         Vec3& onMesh) const {
    if (!mMesh.Valid() || !random01) return false;
    Vec3 start;
    std::uint32_t startRef = 0;
    // Detour needs a starting polygon, so the centre is first snapped to the mesh, if need be from
    // far away.
    if (!SnapTarget(center, start, startRef)) return false;
    dtPolyRef ref = 0;
    float point[3];
    tRandom = &random01;
    // The circle limits which polygons are visited, not the exact point, so the result can lie
    // somewhat outside the radius.
    const dtStatus status = mMesh.Query()->findRandomPointAroundCircle(
        startRef, &start.x, std::max(radius, 0.0f), &mMesh.Filter(), CallRandom, &ref, point);
    // The pointer refers to the caller's function and must not outlast this call.
    tRandom = nullptr;
    if (dtStatusFailed(status) || ref == 0) return false;
    onMesh = Vec3(point[0], point[1], point[2]);
    return true;
}

bool NavigationSystem::SnapTarget(const Vec3& wanted, Vec3& onMesh, std::uint32_t& polygon) const {
    if (!mMesh.Valid()) return false;
    // Half sizes of ever larger boxes, the first hit winning: nearby targets stay cheap, and one
    // 30 m off the mesh is found with the third box.
    for (const Vec3 extents : {Vec3(2, 4, 2), Vec3(10), Vec3(50), Vec3(250)})
        if (mMesh.NearestPoint(wanted, extents, onMesh, &polygon)) return true;
    return false;
}

// ---- The crowd ----

namespace {

dtCrowdAgentParams ParamsOf(NavMeshAgent& agent, float remaining, bool braking) {
    dtCrowdAgentParams p{};
    p.radius = std::max(agent.radius, 0.01f);
    p.height = std::max(agent.height, 0.01f);
    p.maxAcceleration = std::max(agent.acceleration, 0.0f);
    float top = std::max(agent.speed, 0.0f);
    // The speed from which constant braking stops within the distance left, v = sqrt(2ad): at 8
    // m/s², 0.25 m short of the stop allows 2 m/s, and 1 m would allow 4, which the default top
    // speed caps at 3.5.
    if (braking)
        top = std::min(top, std::sqrt(2 * p.maxAcceleration *
                                      std::max(remaining - agent.stoppingDistance, 0.0f)));
    // Stopping only takes the speed away; the target and corridor remain, so clearing the flag
    // lets the agent walk on.
    p.maxSpeed = agent.isStopped ? 0 : top;
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    // Profile 0 is the one MakeCrowd adjusts.
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.separationWeight = 2;
    p.userData = &agent;
    return p;
}

Vec3 FeetOf(const NavMeshAgent& agent) {
    // Undoes the offset added wherever the object is placed: a pivot at height 1 with baseOffset 1
    // has its feet at 0.
    return agent.Object().Position() - Vec3(0, agent.baseOffset, 0);
}

}  // namespace

// Replaces the crowd and places all agents anew; corridors are lost, and PlaceAgent asks again for
// kept destinations. The capacity should cover all of mAgents, or PlaceAgent comes back here for a
// larger crowd.
void NavigationSystem::MakeCrowd(int capacity) {
    dtFreeCrowd(mCrowd);
    mCrowd = nullptr;
    mCapacity = 0;
    for (NavMeshAgent* a : mAgents) a->mCrowdIndex = -1;
    if (mMesh.Valid()) {
        float radius = mSettings ? mSettings->agentRadius : 0.5f;
        for (const NavMeshAgent* a : mAgents) radius = std::max(radius, a->radius);
        // Detour fixes the largest agent radius at init. The value is kept for AddAgent to compare
        // with, and the floor of 1 m lets agents of ordinary size join later without a new crowd.
        mCrowdRadius = std::max(radius, 1.0f);
        mCrowd = dtAllocCrowd();
        if (!mCrowd || !mCrowd->init(capacity, mCrowdRadius, mMesh.Detour())) {
            Log::Error("navigation of scene \"" + mScene.Name() + "\": could not make the crowd");
            dtFreeCrowd(mCrowd);
            mCrowd = nullptr;
        } else {
            mCapacity = capacity;
            // Starts from a copy of Detour's own profile, so the values not set below keep their
            // defaults.
            dtObstacleAvoidanceParams avoid = *mCrowd->getObstacleAvoidanceParams(0);
            avoid.velBias = 0.5f;
            avoid.adaptiveDivs = 5;
            avoid.adaptiveRings = 2;
            avoid.adaptiveDepth = 2;
            mCrowd->setObstacleAvoidanceParams(0, &avoid);
        }
    }
    for (NavMeshAgent* a : mAgents) PlaceAgent(*a, FeetOf(*a));
}

void NavigationSystem::AddAgent(NavMeshAgent& agent) {
    if (std::find(mAgents.begin(), mAgents.end(), &agent) != mAgents.end()) return;
    agent.mSystem = this;
    agent.mCrowdIndex = -1;
    agent.mWarnedNoMesh = false;
    // Added before placing, because MakeCrowd takes both the widest radius and the agents to place
    // from this list.
    mAgents.push_back(&agent);
    // Before the first step the static geometry may not all be alive yet: placing waits for it.
    if (!mRefreshed) return;
    // A crowd cannot grow in place, so one agent too many or too wide means a new one: the 65th
    // agent moves everyone to 128 slots.
    if (mCrowd && (static_cast<int>(mAgents.size()) > mCapacity || agent.radius > mCrowdRadius))
        MakeCrowd(std::max(mCapacity * 2, static_cast<int>(mAgents.size())));
    else
        PlaceAgent(agent, FeetOf(agent));
}

void NavigationSystem::RemoveAgent(NavMeshAgent& agent) {
    Unplace(agent);
    std::erase(mAgents, &agent);
    agent.mSystem = nullptr;
}

// Leaves the wish and mHasDestination alone, so an agent placed again resumes its walk. Harmless
// for an agent that has no slot.
void NavigationSystem::Unplace(NavMeshAgent& agent) {
    if (agent.mCrowdIndex >= 0 && mCrowd) mCrowd->removeAgent(agent.mCrowdIndex);
    agent.mCrowdIndex = -1;
    agent.mVelocity = Vec3(0);
    agent.mPathPending = false;
    agent.mHasPath = false;
}

bool NavigationSystem::PlaceAgent(NavMeshAgent& agent, const Vec3& position) {
    // Frees the old slot first; a teleported agent would otherwise leave a second walker behind in
    // the crowd.
    Unplace(agent);
    if (!mMesh.Valid() || !mCrowd) {
        if (!agent.mWarnedNoMesh)
            Log::Warning("NavMeshAgent on \"" + agent.Object().Path() +
                         "\": the scene has no navigation mesh; the agent stays put");
        agent.mWarnedNoMesh = true;
        return false;
    }
    Vec3 onMesh;
    std::uint32_t polygon = 0;
    const Vec3 extents(std::max(2.0f, agent.radius * 4), std::max(4.0f, agent.height * 2),
                       std::max(2.0f, agent.radius * 4));
    if (!mMesh.NearestPoint(position, extents, onMesh, &polygon)) {
        if (!agent.mWarnedNoMesh)
            Log::Warning("NavMeshAgent on \"" + agent.Object().Path() +
                         "\": no navigation mesh near it; the agent stays put");
        agent.mWarnedNoMesh = true;
        return false;
    }
    // Provisional values: SyncAgent sends the real ones before each crowd update.
    const dtCrowdAgentParams params = ParamsOf(agent, 0, false);
    const int index = mCrowd->addAgent(&onMesh.x, &params);
    if (index < 0) {
        // The crowd is full: a larger one takes every agent, this one included.
        MakeCrowd(mCapacity * 2);
        // MakeCrowd has already tried to place this agent through a nested call, so only the
        // outcome is left to report; going on would add it a second time.
        return agent.mCrowdIndex >= 0;
    }
    agent.mCrowdIndex = index;
    agent.mWarnedNoMesh = false;
    if (agent.updatePosition && !agent.driveRigidbody)
        agent.Object().SetPosition(onMesh + Vec3(0, agent.baseOffset, 0));
    // Holds the position at the feet, without baseOffset, to match what SyncAgent compares it
    // with.
    agent.mLastWritten = onMesh;
    // A fresh slot knows no target, so a kept destination has to be requested again.
    if (agent.mHasDestination) agent.mDestinationDirty = true;
    if (agent.mDestinationDirty) RequestDestination(agent);
    return true;
}

bool NavigationSystem::RequestDestination(NavMeshAgent& agent) {
    if (agent.mCrowdIndex < 0 || !mCrowd) return false;
    Vec3 target;
    std::uint32_t polygon = 0;
    // Failing here leaves the dirty flag set, so SyncAgent tries again at the next step.
    if (!SnapTarget(agent.mWanted, target, polygon)) return false;
    agent.mDestinationDirty = false;
    agent.mDestination = target;
    agent.mTargetPolygon = polygon;
    agent.mArrived = false;
    // This only files the request; the path is found during later crowd updates, hence the pending
    // flag and the straight-line distance below.
    if (!mCrowd->requestMoveTarget(agent.mCrowdIndex, polygon, &target.x)) return false;
    agent.mPathPending = true;
    agent.mRemaining = Distance(agent.mLastWritten, target);
    return true;
}

void NavigationSystem::CancelDestination(NavMeshAgent& agent) {
    // Clears only the crowd's side; the agent's own destination fields are left to the caller.
    if (agent.mCrowdIndex >= 0 && mCrowd) mCrowd->resetMoveTarget(agent.mCrowdIndex);
}

void NavigationSystem::SyncAgent(NavMeshAgent& agent, float /*dt*/) {
    if (agent.mCrowdIndex < 0) return;
    // The object was moved by something else (or its body moved it): the agent follows.
    if (agent.updatePosition) {
        const Vec3 feet = FeetOf(agent);
        const float moved = Distance(feet, agent.mLastWritten);
        // Beyond 3 m, sliding along the surface could snag on walls in between, so the agent is
        // placed afresh. Moves under 0.1 mm are ignored as rounding from adding and removing the
        // offset.
        if (moved > kTeleportDistance) {
            PlaceAgent(agent, feet);
            if (agent.mCrowdIndex < 0) return;
        } else if (moved > 1e-4f) {
            dtCrowdAgent* ag = mCrowd->getEditableAgent(agent.mCrowdIndex);
            ag->corridor.movePosition(&feet.x, mMesh.Query(), &mMesh.Filter());
            dtVcopy(ag->npos, ag->corridor.getPos());
            // The corridor keeps the agent on the mesh, so where it ended up can differ from where
            // the object was pushed; the former is what counts from now on.
            agent.mLastWritten = Vec3(ag->npos[0], ag->npos[1], ag->npos[2]);
        }
    }
    if (agent.mDestinationDirty) RequestDestination(agent);
    // While a path is pending, mRemaining is the straight distance, which may be far shorter than
    // the way round a wall, and braking by it would slow the agent too early.
    const bool braking = agent.autoBraking && agent.mHasDestination && !agent.mPathPending;
    const dtCrowdAgentParams params = ParamsOf(agent, agent.mRemaining, braking);
    mCrowd->updateAgentParameters(agent.mCrowdIndex, &params);
}

void NavigationSystem::ReadAgent(NavMeshAgent& agent, float dt) {
    if (agent.mCrowdIndex < 0) return;
    const dtCrowdAgent* ag = mCrowd->getAgent(agent.mCrowdIndex);
    const Vec3 position(ag->npos[0], ag->npos[1], ag->npos[2]);
    agent.mVelocity = Vec3(ag->vel[0], ag->vel[1], ag->vel[2]);

    const unsigned char state = ag->targetState;
    agent.mPathPending = state == DT_CROWDAGENT_TARGET_REQUESTING ||
                         state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                         state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
    agent.mHasPath = state == DT_CROWDAGENT_TARGET_VALID;
    if (state == DT_CROWDAGENT_TARGET_FAILED) {
        agent.mPathStatus = NavPathStatus::Invalid;
    } else if (agent.mHasPath) {
        // When the target cannot be reached, the corridor ends on some other polygon, which marks
        // the path as partial.
        agent.mPathStatus = ag->corridor.getLastPoly() == ag->targetRef ? NavPathStatus::Complete
                                                                        : NavPathStatus::Partial;
    }
    if (agent.mHasPath) {
        // Along the corners the crowd steers by, then straight to the end of the corridor.
        float remaining = 0;
        Vec3 from = position;
        bool reachesEnd = false;
        for (int i = 0; i < ag->ncorners; ++i) {
            const Vec3 corner(ag->cornerVerts[i * 3], ag->cornerVerts[i * 3 + 1],
                              ag->cornerVerts[i * 3 + 2]);
            remaining += Distance(from, corner);
            from = corner;
            if (ag->cornerFlags[i] & DT_STRAIGHTPATH_END) reachesEnd = true;
        }
        const float* end = ag->corridor.getTarget();
        // The crowd knows only the next few corners, so the rest is taken as a straight line and
        // the sum can fall short of the true way. Legs of 2 m and 3 m with the end 10 m past the
        // last corner give 15 m.
        if (!reachesEnd) remaining += Distance(from, Vec3(end[0], end[1], end[2]));
        agent.mRemaining = remaining;
        // Avoidance keeps an agent its radius off the mesh's edge, so an end on the edge (a
        // partial path's) is reached once the agent has come to rest within its radius.
        const bool atRest = !agent.isStopped && Length(agent.mVelocity) < 0.05f &&
                            remaining <= agent.stoppingDistance + agent.radius + kArriveTolerance;
        // With radius 0.5 and no stopping distance, a moving agent arrives within 0.05 m and one
        // at rest within 0.55 m. A halt caused by isStopped does not count as rest.
        if (remaining <= agent.stoppingDistance + kArriveTolerance || atRest) {
            mCrowd->resetMoveTarget(agent.mCrowdIndex);
            agent.mArrived = true;
            agent.mHasPath = false;
            // For a partial path this is the nearest point that could be reached. Measuring the
            // push-back from the original target would send the agent off again and again.
            agent.mDestination = Vec3(end[0], end[1], end[2]);
        }
    } else if (agent.mArrived) {
        agent.mRemaining = Distance(position, agent.mDestination);
        // Pushed well away from where it stopped: it walks back.
        if (agent.mRemaining > agent.stoppingDistance + kRejoinDistance) {
            agent.mWanted = agent.mDestination;
            // SyncAgent makes the request at the next step, which also clears mArrived.
            agent.mDestinationDirty = true;
        }
    } else if (agent.mHasDestination && !agent.mPathPending) {
        agent.mRemaining = Distance(position, agent.mDestination);
    }

    if (agent.updatePosition) {
        if (agent.driveRigidbody) {
            if (auto* body = agent.GetComponent<Rigidbody>()) {
                // The body keeps its own vertical speed, so that gravity and falls still work.
                body->SetVelocity(Vec3(agent.mVelocity.x, body->Velocity().y, agent.mVelocity.z));
            }
            // Records where the crowd wanted the agent. If the body was held up, say by a crate,
            // SyncAgent sees the difference and pulls the crowd's agent back to it.
            agent.mLastWritten = position;
        } else {
            agent.mLastWritten = position;
            agent.Object().SetPosition(position + Vec3(0, agent.baseOffset, 0));
        }
    }
    if (agent.updateRotation) {
        // Height is dropped so that the agent stays upright on slopes.
        const Vec3 flat(agent.mVelocity.x, 0, agent.mVelocity.z);
        // Below this speed the direction is mostly noise, and a zero vector cannot be normalised,
        // so the agent keeps its facing.
        if (Length(flat) > 0.05f) {
            SceneObject& o = agent.Object();
            // At 120 degrees a second and steps of 0.02 s this turns at most 2.4 degrees.
            o.SetRotation(RotateTowards(o.Rotation(), LookRotation(Normalized(flat)),
                                        agent.angularSpeed * dt));
        }
    }
}

void NavigationSystem::FixedStep(float dt) {
    // The static geometry is looked at ten times a second, not every step: it is cheap, but
    // not free next to a crowd step.
    if (!mRefreshed || ++mStepsSinceCheck >= kGeometryCheckInterval) {
        mStepsSinceCheck = 0;
        Refresh();
    }
    // Comes after the refresh, so the mesh is built and kept current even with no agents. The
    // negated test also turns away a NaN step.
    if (!mCrowd || mAgents.empty() || !(dt > 0)) return;
    // All agents are synced before the update and read only after it, because avoidance weighs
    // them against each other and needs positions from the same moment.
    for (NavMeshAgent* a : mAgents) SyncAgent(*a, dt);
    {
        PROFILE_SCOPE("crowd");
        mCrowd->update(dt, nullptr);
    }
    for (NavMeshAgent* a : mAgents) ReadAgent(*a, dt);
}

}  // namespace engine
