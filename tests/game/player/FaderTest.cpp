/*
 * Steps game time to check two timed behaviours: fading a panel's alpha, and returning a spawned
 * object to its pool. The fade tests start a routine through UIFader, move time forward and
 * compare the alpha and the line logged at the end. The pool tests spawn an object that carries
 * Despawn and ask the pool whether it is still handed out after a given time. Start comes first in
 * the tests, since both components need the scene running.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pool/ObjectPool.h"
#include "engine/pool/Pool.h"
#include "engine/ui/PanelGroup.h"
#include "game/player/Despawn.h"
#include "game/player/UIFader.h"
#include "tests/game/player/PlayerTestSupport.h"

using engine::LogLevel;
using engine::SceneObject;
using Texts = std::vector<std::string>;

namespace {

class Fader : public playertest::PlayerSceneTest {
protected:
    void SetUp() override {
        PlayerSceneTest::SetUp();
        SceneObject& panel = Scene().CreateObject("RescuePanel");
        group = &panel.AddComponent<engine::PanelGroup>();
        fader = &panel.AddComponent<UIFader>();
        fader->uiElement = group;
    }
    engine::PanelGroup* group = nullptr;
    UIFader* fader = nullptr;
};

TEST_F(Fader, FadeOutTakesHalfASecondWhateverTheStartAndLeavesTheFlags) {
    Start();
    group->alpha = 0.4f;
    // Set to the opposite of blocksRaycasts, so the checks at the end would notice a fade that
    // writes either flag.
    group->interactable = false;
    fader->FadeOut();
    EXPECT_EQ(group->alpha, 0.4f);  // the first step sets the start
    // The fade runs from 0.4 to 0 in 0.5 s. After 0.2 s, two fifths are done and 0.4 * 0.6 = 0.24
    // is left, between the two bounds; 0.52 s in total is past the end.
    Step(0.2);
    EXPECT_GT(group->alpha, 0.2f);
    EXPECT_LT(group->alpha, 0.3f);
    EXPECT_TRUE(Lines(LogLevel::Info).empty());
    Step(0.32);
    EXPECT_EQ(group->alpha, 0);
    EXPECT_EQ(Lines(LogLevel::Info), Texts{"done fader work"});
    EXPECT_FALSE(group->interactable);
    EXPECT_TRUE(group->blocksRaycasts);
    Step(0.5);
    EXPECT_EQ(Lines(LogLevel::Info).size(), 1u);
}

TEST_F(Fader, FadeInReachesOneAndStandsStillAtTimeScaleZero) {
    Start();
    group->alpha = 0;
    fader->FadeIn();
    Step(0.25);
    const float half = group->alpha;
    EXPECT_NEAR(half, 0.5f, 0.06f);
    engine::Time::SetScale(0);
    // A whole second at scale 0 adds nothing to the fade, so it runs on scaled time. The 0.3 s
    // after that bring the total to 0.55 s, past the half second.
    Step(1);
    EXPECT_EQ(group->alpha, half);
    engine::Time::SetScale(1);
    Step(0.3);
    EXPECT_EQ(group->alpha, 1);
    EXPECT_EQ(Lines(LogLevel::Info), Texts{"done fader work"});
}

TEST_F(Fader, ANewFadeDoesNotStopTheOneRunning) {
    Start();
    group->alpha = 1;
    fader->FadeOut();
    Step(0.1);
    // The first fade ends at 0.5 s and this one at 0.6 s, so both are over at 0.7 s and each logs
    // its line. Until the first one ends, both write the same alpha.
    fader->FadeIn();
    Step(0.6);
    EXPECT_EQ(Lines(LogLevel::Info), (Texts{"done fader work", "done fader work"}));
}

TEST_F(Fader, RoutineWithoutDurationEndsAtOnceAndAGoneGroupEndsIt) {
    Start();
    // With a duration of 0 the routine sets the end value and finishes inside StartRoutine, before
    // a frame is stepped.
    fader->StartRoutine(fader->FadeCanvasGroup(group, 1, 0.2f, 0));
    EXPECT_FLOAT_EQ(group->alpha, 0.2f);
    EXPECT_EQ(Lines(LogLevel::Info), Texts{"done fader work"});
    mLog.Clear();
    SceneObject& other = Scene().CreateObject("Other");
    auto& gone = other.AddComponent<engine::PanelGroup>();
    const engine::RoutineId id = fader->StartRoutine(fader->FadeCanvasGroup(&gone, 0, 1, 0.5f));
    // The group disappears in the middle of its fade. The routine has to notice this at its next
    // step and end without an error and without the line that reports a finished fade.
    Scene().Destroy(other);
    Step(0.1);
    EXPECT_FALSE(fader->IsRoutineRunning(id));
    EXPECT_TRUE(mLog.Entries().empty());
}

TEST_F(Fader, MissingGroupIsAnError) {
    fader->uiElement.Reset();
    Start();
    fader->FadeOut();
    EXPECT_EQ(Lines(LogLevel::Error), Texts{"UIFader on \"RescuePanel\": uiElement is not set"});
}

class PooledProjectile : public playertest::PlayerSceneTest {
protected:
    engine::ObjectPool& MakePool(const char* name) {
        SceneObject& bullet = Scene().CreateObject(std::string(name) + "Bullet");
        bullet.AddComponent<Despawn>();
        // The template is inactive so that only the objects spawned from it count down.
        bullet.SetActive(false);
        auto& pool =
            Scene().CreateObject(std::string(name) + "Pool").AddComponent<engine::ObjectPool>();
        pool.poolName = name;
        pool.templateObject = &bullet;
        return pool;
    }
};

TEST_F(PooledProjectile, GoesBackToTheBulletPoolAfterItsTimeEachTimeItIsHandedOut) {
    engine::ObjectPool& pool = MakePool("VBullet");
    Start();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SceneObject* b = pool.Spawn(engine::Vec3(0), engine::Quat(1, 0, 0, 0));
        ASSERT_NE(b, nullptr);
        // The default time is 2 s: the object is still out at 1.9 s and back at 2.05 s. The second
        // round shows that the count starts again at each hand-out.
        Step(1.9);
        EXPECT_TRUE(pool.IsSpawned(*b));
        Step(0.15);
        EXPECT_FALSE(pool.IsSpawned(*b));
    }
    SceneObject* b = pool.Spawn(engine::Vec3(0), engine::Quat(1, 0, 0, 0));
    // The change is made while the object is out, so this round still lasts 2 s and the next one
    // 0.5 s. The value belongs to this instance, so the last check relies on the pool handing out
    // the same one again.
    b->GetComponent<Despawn>()->Time = 0.5f;  // read at the next hand-out
    Step(2.1);
    b = pool.Spawn(engine::Vec3(0), engine::Quat(1, 0, 0, 0));
    Step(0.55);
    EXPECT_FALSE(pool.IsSpawned(*b));
    EXPECT_TRUE(Lines(LogLevel::Error).empty());
}

TEST_F(PooledProjectile, AnInstanceOfAnotherPoolIsAnError) {
    engine::ObjectPool& pool = MakePool("Sparks");
    Start();
    SceneObject* b = pool.Spawn(engine::Vec3(0), engine::Quat(1, 0, 0, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Lines(LogLevel::Error),
              Texts{"Despawn on \"SparksBullet\": not an instance of the pool \"VBullet\""});
    // 3 s is well past the usual 2 s, and the object is still out: after the error it isn't
    // returned to the pool.
    Step(3);
    EXPECT_TRUE(pool.IsSpawned(*b));
}

}  // namespace
