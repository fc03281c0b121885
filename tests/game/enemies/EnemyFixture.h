#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/Content.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/WaypointFollower.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "game/enemies/BaseBehaviour.h"
#include "game/enemies/FieldOfView.h"
#include "game/framework/GameManager.h"

namespace enemies_test {

using namespace engine;
using Lines = std::vector<std::string>;

constexpr float kFrame = 1.0f / 50;  // one physics step per frame
constexpr int kPlayerLayer = 9;
constexpr int kEnemyLayer = 10;

/// Stands in for the player's health: counts what each damage message brings.
class DamageReceiver : public Component {
public:
    std::vector<float> received;
    void RecieveDamage(float amount) { received.push_back(amount); }
};
inline const bool kDamageReceiverRegistered =
    Registry::Component<DamageReceiver>("DamageReceiver")
        .Operation("RecieveDamage", &DamageReceiver::RecieveDamage);

/// A scene stepped by hand with the log captured and the game's class-wide state fresh.
class EnemyTest : public ::testing::Test {
protected:
    EnemyTest() : logScope(log) {
        Time::SetScale(1);
        engine::Random::SetSeed(7);
    }

    Scene& S() { return engine.ActiveScene(); }
    void Steps(int n) { engine.StepFrames(n, kFrame); }
    template <class F>
    int StepUntil(F done, int maxSteps) {
        for (int i = 0; i < maxSteps; ++i) {
            if (done()) return i;
            engine.Step(kFrame);
        }
        return maxSteps;
    }

    /// A target on the player's layer with a sphere collider and a damage receiver.
    SceneObject& Target(const std::string& name, const Vec3& at) {
        SceneObject& o = S().CreateObject(name);
        o.SetLayer(kPlayerLayer);
        o.SetPosition(at);
        o.AddComponent<SphereCollider>().radius = 0.5f;
        o.AddComponent<DamageReceiver>();
        return o;
    }

    /// The monster's animation controller as shipped.
    static std::shared_ptr<const AnimatorController> MonsterController() {
        auto loaded = AnimatorController::Load("animation/monster.json");
        EXPECT_TRUE(loaded.Ok()) << loaded.Error();
        return loaded.Ok() ? loaded.Value() : nullptr;
    }

    /// A monster built inactive, so that `configure` can set its fields before it comes alive,
    /// then activated: animator, agent, route follower, cone and controller in that order.
    template <class B = BaseBehaviour, class F = std::nullptr_t>
    B& Monster(const std::string& name, const Vec3& at, F configure = nullptr) {
        SceneObject& o = S().CreateObject(name);
        o.SetActive(false);
        o.SetLayer(kEnemyLayer);
        o.SetPosition(at);
        auto& animator = o.AddComponent<Animator>();
        animator.SetController(MonsterController());
        o.AddComponent<NavMeshAgent>();
        auto& route = o.AddComponent<WaypointFollower>();
        SceneObject& marker = S().CreateObject(name + " marker");
        marker.SetPosition(at + Vec3(0, 0, 5));
        route.target = &marker;
        for (const Vec3& corner : {Vec3(0, 0, 5), Vec3(5, 0, 5)}) {
            SceneObject& point = S().CreateObject(name + " route");
            point.SetPosition(at + corner);
            route.route.emplace_back(&point);
        }
        auto& view = o.AddComponent<FieldOfView>();
        view.viewAngle = 120;
        view.targetMask = LayerMask::Of(kPlayerLayer);
        auto& monster = o.AddComponent<B>();
        monster.useAnimation = true;
        monster.Health = 100;
        monster.UpdateDelay = 0.1f;
        monster.AttackRange = 2;
        if constexpr (!std::is_same_v<F, std::nullptr_t>) configure(monster, o);
        o.SetActive(true);
        return monster;
    }

    /// A monster whose ticks are far apart, so that a test calls the states itself.
    BaseBehaviour& Still(const std::string& name = "Ogre") {
        return Monster(name, {0, 0, 0},
                       [](BaseBehaviour& m, SceneObject&) { m.UpdateDelay = 100; });
    }

    /// Info lines without the agent's and controller's chatter.
    Lines InfoLines() const { return log.Texts(LogLevel::Info); }
    int Count(const std::string& text) const {
        int n = 0;
        for (const auto& line : log.Texts(LogLevel::Info)) n += line == text ? 1 : 0;
        return n;
    }

    CaptureSink log;
    ScopedLogSink logScope;
    Engine engine;
};

}  // namespace enemies_test
