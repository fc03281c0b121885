/*
 * Keeps up to carCount cars driving on the navigation mesh around the spawner's object. Each
 * update switches off cars that are too far away, gives idle ones a new destination and then fills
 * the gaps. Switched-off cars stay in mCars, and SpawnOne() reuses them before MakeCar() creates
 * another.
 */
#include "engine/navigation/TrafficSpawner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Renderable.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavigationSystem.h"

namespace engine {

namespace {

const bool kRegistered = Registry::Component<TrafficSpawner>("TrafficSpawner")
                             .Field("carTemplate", &TrafficSpawner::carTemplate)
                             .Field("carCount", &TrafficSpawner::carCount)
                             .Field("spawnRadius", &TrafficSpawner::spawnRadius)
                             .Field("minSpawnDistance", &TrafficSpawner::minSpawnDistance)
                             .Field("despawnDistance", &TrafficSpawner::despawnDistance)
                             .Field("destinationRadius", &TrafficSpawner::destinationRadius)
                             .Field("carSpeed", &TrafficSpawner::carSpeed);

// Limits the work per frame when few points of the ring lie near the mesh.
constexpr int kSpawnTriesPerFrame = 4;

}  // namespace

// The one place the traffic draws random numbers: the run's seeded source, so traffic replays.
float TrafficSpawner::Random01() {
    return engine::Random::Value();
}

std::vector<SceneObject*> TrafficSpawner::Cars() const {
    std::vector<SceneObject*> out;
    for (const Ref<SceneObject>& r : mCars)
        if (SceneObject* car = r.Get(); car && car->ActiveSelf()) out.push_back(car);
    return out;
}

SceneObject* TrafficSpawner::MakeCar() {
    Scene& scene = GetScene();
    SceneObject* car = nullptr;
    if (const SceneObject* t = carTemplate.Get()) {
        car = scene.Instantiate(*t);
        if (!car) return nullptr;
        // Stays off until SpawnOne() has set its position.
        car->SetActive(false);
        if (!car->GetComponent<NavMeshAgent>()) {
            Log::Error("TrafficSpawner on \"" + Object().Path() + "\": the car template \"" +
                       t->Name() + "\" has no NavMeshAgent");
            scene.Destroy(*car);
            // Dropping the unusable template makes later calls build the plain box car instead of
            // logging this error again.
            carTemplate = Ref<SceneObject>();
            return nullptr;
        }
    } else {
        car = &scene.CreateObject("TrafficCar");
        car->SetActive(false);
        auto& body = car->AddComponent<Renderable>();
        body.shape = RenderShape::Box;
        body.center = Vec3(0, 0.75f, 0);
        body.size = Vec3(1.8f, 1.2f, 4.2f);
        const float hue = Random01();
        // One random number moves red and green in opposite directions: 0.5 gives 0.6 and 0.55.
        body.color = Color{0.3f + 0.6f * hue, 0.3f + 0.5f * (1 - hue), 0.35f, 1};
        auto& agent = car->AddComponent<NavMeshAgent>();
        // carSpeed applies only to cars built here; a template's agent keeps its own speed.
        agent.speed = carSpeed;
        agent.acceleration = 6;
        agent.angularSpeed = 90;
        agent.radius = 1.0f;
        agent.height = 1.5f;
        agent.stoppingDistance = 2;
    }
    car->SetName("TrafficCar" + std::to_string(++mMade));
    mCars.emplace_back(car);
    return car;
}

void TrafficSpawner::SendOn(SceneObject& car, const Vec3& center) {
    auto* agent = car.GetComponent<NavMeshAgent>();
    NavigationSystem* nav = NavigationSystem::Of(GetScene());
    Vec3 to;
    // If no point is found, the car is left as it is, and OnUpdate() tries again while it stays
    // idle.
    if (agent && nav &&
        nav->RandomPointAround(
            center, destinationRadius, [this] { return Random01(); }, to))
        agent->SetDestination(to);
}

bool TrafficSpawner::SpawnOne(const Vec3& center) {
    // Used without a null check: OnUpdate() calls this only after finding the system and its mesh.
    NavigationSystem* nav = NavigationSystem::Of(GetScene());
    const float angle = Random01() * 2 * std::numbers::pi_v<float>;
    // spawnRadius must not be negative, as std::clamp needs ordered bounds. With a ring from 10 to
    // 50, a draw of 0.5 gives sqrt(100 + 0.5 * 2400), about 36.
    const float near = std::clamp(minSpawnDistance, 0.0f, spawnRadius);
    // Even over the ring's area, not bunched at its inner edge.
    const float r = std::sqrt(near * near + Random01() * (spawnRadius * spawnRadius - near * near));
    Vec3 at;
    // Tested before a car is chosen, so a failed try creates nothing.
    if (!nav->SamplePosition(center + Vec3(std::cos(angle) * r, 0, std::sin(angle) * r), 4, at))
        return false;
    SceneObject* car = nullptr;
    for (const Ref<SceneObject>& ref : mCars)
        if (SceneObject* c = ref.Get(); c && !c->ActiveSelf()) {
            car = c;
            break;
        }
    if (!car) car = MakeCar();
    if (!car) return false;
    const Vec3 toCenter(center.x - at.x, 0, center.z - at.z);
    // Faces the centre, unless the car stands almost on it and there is no direction to normalise.
    car->SetPositionAndRotation(
        at, Length(toCenter) > 0.01f ? LookRotation(Normalized(toCenter)) : Quat(1, 0, 0, 0));
    // Switched on only after the move, so that it starts from its new place, and before it is sent
    // on.
    car->SetActive(true);
    SendOn(*car, center);
    return true;
}

void TrafficSpawner::OnUpdate() {
    NavigationSystem* nav = NavigationSystem::Of(GetScene());
    // Update may run before the first physics step, which would otherwise make the mesh.
    if (nav) nav->Prepare();
    if (!nav || !nav->Mesh()) {
        if (!mWarned)
            Log::Warning("TrafficSpawner on \"" + Object().Path() +
                         "\": the scene has no navigation mesh; no traffic");
        mWarned = true;
        return;
    }
    mWarned = false;
    // Must come first: the loop below dereferences every entry.
    std::erase_if(mCars, [](const Ref<SceneObject>& r) { return !r.Get(); });
    const Vec3 center = Object().Position();
    int driving = 0;
    for (const Ref<SceneObject>& ref : mCars) {
        SceneObject& car = *ref.Get();
        if (!car.ActiveSelf()) continue;
        if (Distance(car.Position(), center) > despawnDistance) {
            car.SetActive(false);
            ++mDespawns;
            continue;
        }
        ++driving;
        const auto* agent = car.GetComponent<NavMeshAgent>();
        // A car whose path is still being searched is left alone, or the search would start over
        // each frame.
        if (agent && !agent->PathPending() &&
            (!agent->HasDestination() || agent->HasArrived() ||
             agent->PathStatus() == NavPathStatus::Invalid))
            SendOn(car, center);
    }
    // Failed tries count too, so ten missing cars need at least three frames.
    for (int tries = 0; driving < carCount && tries < kSpawnTriesPerFrame; ++tries)
        if (SpawnOne(center)) ++driving;
}

void TrafficSpawner::OnDestroy() {
    // Includes the switched-off cars, which Cars() leaves out.
    for (const Ref<SceneObject>& ref : mCars)
        if (SceneObject* car = ref.Get()) GetScene().Destroy(*car);
    mCars.clear();
}

}  // namespace engine
