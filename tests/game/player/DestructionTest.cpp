/*
 * Checks the destruction of a body and the helpers around it. Dead leaves an explosion copied from
 * a template, switches its body off when asked to blast, and calls its subscribers in both cases.
 * The helpers set the fields of a panel group and throw the physics bodies within a radius. The
 * scene is built without running, so each test calls Start when its own changes are in place.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/fx/ParticleEffect.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/PanelGroup.h"
#include "game/player/Dead.h"
#include "game/player/Helper.h"
#include "game/player/Helper1.h"
#include "tests/game/player/PlayerTestSupport.h"

using engine::LogLevel;
using engine::SceneObject;
using engine::Vec3;
using Texts = std::vector<std::string>;

namespace {

class Destruction : public playertest::PlayerSceneTest {
protected:
    void SetUp() override {
        PlayerSceneTest::SetUp();
        blast = &Scene().CreateObject("Explosion");
        blast->SetActive(false);
        body = &Scene().CreateObject("Robot");
        body->SetPositionAndRotation(Vec3(3, 1, -2), engine::Euler(0, 90, 0));
        dead = &body->AddComponent<Dead>();
        dead->Blast = blast;
        // Two subscribers, so the tests can check that both are called and in the order they were
        // added.
        dead->OnDeadDelegate.push_back([this] { calls.push_back("first"); });
        dead->OnDeadDelegate.push_back([this] { calls.push_back("second"); });
    }

    SceneObject* blast = nullptr;
    SceneObject* body = nullptr;
    Dead* dead = nullptr;
    std::vector<std::string> calls;
};

TEST_F(Destruction, WithBlastLeavesAnActiveExplosionAtTheBodyAndDeactivatesIt) {
    Start();
    body->SendMessage("Death", true);
    SceneObject* copy = dead->_blast.Get();
    ASSERT_NE(copy, nullptr);
    // The explosion has to be a new object, so the inactive template stays usable.
    EXPECT_NE(copy, blast);
    EXPECT_TRUE(copy->ActiveSelf());
    EXPECT_LT(glm::distance(copy->Position(), Vec3(3, 1, -2)), 1e-5f);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_GT(std::abs(glm::dot(copy->Rotation(), body->Rotation())), 0.9999f);
    EXPECT_FALSE(body->ActiveSelf());
    EXPECT_EQ(calls, (Texts{"first", "second"}));
    EXPECT_TRUE(mLog.Entries().empty());
}

TEST_F(Destruction, WithoutBlastMakesNothingAndStaysActiveButStillCallsTheSubscribers) {
    Start();
    // The object count shows that no explosion was made, whatever name it might have had.
    const std::size_t before = Scene().Objects().size();
    dead->Death(false);
    EXPECT_EQ(Scene().Objects().size(), before);
    EXPECT_FALSE(dead->_blast);
    EXPECT_TRUE(body->ActiveSelf());
    EXPECT_EQ(calls, (Texts{"first", "second"}));
}

TEST_F(Destruction, MissingExplosionTemplateIsAnErrorAndTheDestructionGoesOn) {
    dead->Blast.Reset();
    Start();
    dead->Death(true);
    EXPECT_EQ(Lines(LogLevel::Error), Texts{"Dead on \"Robot\": Blast is not set, no explosion"});
    EXPECT_FALSE(body->ActiveSelf());
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Destruction, PanelGroupSettersOfBothHelpers) {
    using Setter = void (*)(engine::PanelGroup*, float, bool, bool);
    // Both helpers offer the same signature, so one pointer type runs the same checks on each.
    for (Setter set : {&Helper::SetPanelGroup, &Helper1::SetPanelGroup}) {
        engine::PanelGroup& g = Scene().CreateObject("Panel").AddComponent<engine::PanelGroup>();
        set(&g, 0.3f, false, true);
        EXPECT_EQ(g.alpha, 0.3f);
        EXPECT_FALSE(g.interactable);
        EXPECT_TRUE(g.blocksRaycasts);
        set(&g, 1, true, false);
        EXPECT_EQ(g.alpha, 1);
        EXPECT_TRUE(g.interactable);
        EXPECT_FALSE(g.blocksRaycasts);
    }
    mLog.Clear();
    // A null group is reported and otherwise ignored.
    Helper::SetPanelGroup(nullptr, 1, true, true);
    EXPECT_EQ(Lines(LogLevel::Error), Texts{"Helper: no panel group to set"});
}

TEST_F(Destruction, RadialBlastThrowsUpAndSpinsTheBodiesInRangeInTheirOwnFrame) {
    auto box = [&](const char* name, Vec3 at, int layer, bool withBody) -> SceneObject& {
        SceneObject& o = Scene().CreateObject(name);
        o.SetPosition(at);
        o.SetLayer(layer);
        o.AddComponent<engine::BoxCollider>();
        if (withBody) {
            auto& rb = o.AddComponent<engine::Rigidbody>();
            // A mass other than 1 shows whether it cancels out: the push is mass times force, so 2
            // × 5 / 2 gives a speed of 5.
            rb.mass = 2;
            rb.useGravity = false;
        }
        return o;
    };
    SceneObject& near = box("Near", Vec3(1, 0, 0), 3, true);
    near.SetRotation(engine::Euler(0, 0, 90));  // local up points along world -x
    // In range and on the right layer but without a body, so it is found and logged and nothing is
    // moved.
    SceneObject& wall = box("Wall", Vec3(0, 0, 2), 3, false);
    SceneObject& other = box("OtherLayer", Vec3(-1, 0, 0), 4, true);
    SceneObject& far = box("Far", Vec3(20, 0, 0), 3, true);
    // The wheel has a collider but no body of its own. Its local offset puts it at (20, 0, -2),
    // outside the first blast and inside the second.
    SceneObject& child = Scene().CreateObject("Wheel", &far);
    child.SetLocalPosition(Vec3(0, 0, -2));
    child.SetLayer(3);
    child.AddComponent<engine::BoxCollider>();
    (void)wall;
    engine::ParticleEffect& fx = Scene().CreateObject("Fx").AddComponent<engine::ParticleEffect>();
    Start();

    bool ended = false;
    // The centre is (0, 0, -1) and the radius 4. Near lies about 1.4 away and Wall 3, while Far is
    // about 20 away. OtherLayer is close enough, but the mask admits only layer 3.
    Helper1::DestructionBlast(Vec3(0, 0, -1), &fx, 4, engine::LayerMask::Of(3), 5,
                              [&] { ended = true; });
    EXPECT_TRUE(fx.IsEmitting());
    // The callback has already run when the call returns, with no frame in between.
    EXPECT_TRUE(ended);
    // The query's order: scene order of the objects.
    EXPECT_EQ(Lines(LogLevel::Info),
              (Texts{"game object name is Near", "game object name is Wall"}));
    const Vec3 v = near.GetComponent<engine::Rigidbody>()->Velocity();
    EXPECT_NEAR(v.x, -5, 1e-4f);  // mass × force / mass, along the body's own up
    EXPECT_NEAR(v.y, 0, 1e-4f);
    EXPECT_GT(near.GetComponent<engine::Rigidbody>()->AngularVelocity().z, 0);
    EXPECT_EQ(other.GetComponent<engine::Rigidbody>()->Velocity(), Vec3(0));
    EXPECT_EQ(far.GetComponent<engine::Rigidbody>()->Velocity(), Vec3(0));

    // A collider without a body of its own moves the nearest one above it.
    mLog.Clear();
    // The small radius reaches the wheel, 1 away, but not the collider of its parent. Effect and
    // callback are left out, so both are optional.
    Helper1::DestructionBlast(Vec3(20, 0, -3), nullptr, 1.5f, engine::LayerMask::Of(3), 1);
    EXPECT_EQ(Lines(LogLevel::Info), Texts{"game object name is Wheel"});
    // The parent's body takes the push, and since it is not rotated its own up is the world's:
    // force 1 gives an upward speed of 1.
    EXPECT_NEAR(far.GetComponent<engine::Rigidbody>()->Velocity().y, 1, 1e-4f);
}

}  // namespace
