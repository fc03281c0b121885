/*
 * Sends damage messages to a target and checks its hit points, bar, fire, wreck and the task that
 * its destruction completes. A hit travels as an ApplyDamage message with a DamagePackage, which
 * names the damage and the object that caused it. When the hit points run out, the target
 * announces OnDead to its components, leaves a copy of the wreck template and is queued for
 * destruction. The tests set HP before Start, because the maximum is copied from it at that point.
 * The order of the log lines shows the order of these steps.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/fx/ParticleEffect.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Image.h"
#include "engine/weapons/DamagePackage.h"
#include "game/player/DamageManager.h"
#include "game/player/PlayerDead.h"
#include "tests/game/player/PlayerTestSupport.h"

using engine::DamagePackage;
using engine::LogLevel;
using engine::SceneObject;
using engine::Vec3;
using Texts = std::vector<std::string>;

namespace {

// The logged text is compared exactly, so the two spaces before "Dead" in this string and the
// single one in the next must stay as they are.
const std::string kWith = "Äpply Damage called with  Dead Functionality ------------";
const std::string kWithout = "Äpply Damage called without Dead Functionality ------------";

/// A weapon-kit target with its fire effect, its bar and a wreck template.
class WeaponTarget : public playertest::PlayerSceneTest {
protected:
    void SetUp() override {
        PlayerSceneTest::SetUp();
        wreck = &Scene().CreateObject("Wreck");
        // The template is inactive and stays in the scene, so a wreck that was left behind is
        // recognised by the same name at a different address.
        wreck->SetActive(false);
        target = &Scene().CreateObject("Tower");
        target->SetPosition(Vec3(5, 0, 5));
        receiver = &target->AddComponent<DamageManager>();
        fire = &Scene().CreateObject("Fire", target).AddComponent<engine::ParticleEffect>();
        fire->loop = true;
        // The effect would burn from the beginning, so a fire that is out after Start shows that
        // the receiver stopped it.
        fire->playOnAwake = true;
        bar = &Scene().CreateObject("Bar").AddComponent<engine::Image>();
        receiver->OnFireParticle = fire;
        receiver->damageImage = bar;
        receiver->Effect = wreck;
        receiver->HitSound = {engine::AudioClipRef{"tone:300:0.1"}};
        shooter = &Scene().CreateObject("Launcher");
    }
    void Hit(int damage) { target->SendMessage("ApplyDamage", DamagePackage{damage, shooter}); }
    int CountInfo(const std::string& text) const {
        int n = 0;
        // The comparison yields 0 or 1, which is added to the count.
        for (const std::string& t : mLog.Texts(LogLevel::Info)) n += t == text;
        return n;
    }

    SceneObject* wreck = nullptr;
    SceneObject* target = nullptr;
    SceneObject* shooter = nullptr;
    DamageManager* receiver = nullptr;
    engine::ParticleEffect* fire = nullptr;
    engine::Image* bar = nullptr;
};

TEST_F(WeaponTarget, StartCopiesTheHitPointsAndPutsTheFireOut) {
    receiver->HP = 250;
    Start();
    EXPECT_EQ(receiver->HPmax, 250);
    EXPECT_FALSE(fire->IsEmitting());
}

// The hit points go 100, 70, 40, 10 and the bar shows HP / HPmax. The fire needs less than half of
// 100, so it is still out at 70 and burns at 40.
TEST_F(WeaponTarget, ThreeHitsOfThirtyLeaveTenTheBarAtATenthAndTheFireFromTheSecond) {
    Start();
    Hit(30);
    EXPECT_EQ(receiver->HP, 70);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.7f);
    EXPECT_FALSE(fire->IsEmitting());
    Hit(30);
    EXPECT_EQ(receiver->HP, 40);
    EXPECT_TRUE(fire->IsEmitting());
    Hit(30);
    EXPECT_EQ(receiver->HP, 10);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.1f);
    EXPECT_EQ(Lines(LogLevel::Info), (Texts{kWith, kWith, kWith}));
    Frames(2);
    EXPECT_FALSE(target->IsDestroyQueued());
}

TEST_F(WeaponTarget, FireThresholdIsHalfOfHPmaxTruncated) {
    // The fire starts only when HP is below HPmax / 2 in whole numbers. For 99 the limit is 49: 99
    // - 50 = 49 doesn't burn, 99 - 51 = 48 does. For 3 the limit is 1, and 3 - 2 = 1 doesn't burn;
    // for 4 it is 2, and 4 - 3 = 1 does.
    const struct {
        int hpStart, damage;
        bool burning;
    } cases[] = {{99, 50, false}, {99, 51, true}, {100, 50, false}, {100, 51, true},
                 {1, 0, false},   {3, 2, false},  {4, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hpStart) + " - " + std::to_string(c.damage));
        receiver->HP = c.hpStart;
        // Called directly so that HPmax is taken again from the new HP for each row, on the same
        // object.
        receiver->OnStart();
        Hit(c.damage);
        EXPECT_EQ(receiver->HP, c.hpStart - c.damage);
        EXPECT_EQ(fire->IsEmitting(), c.burning);
        // Puts the fire out between rows; otherwise a burning row would make the next one look as
        // if it burned too.
        fire->Stop();
    }
}

TEST_F(WeaponTarget, TheHitThatReachesZeroDestroysOnceLeavesAWreckAndCompletesOneTask) {
    std::vector<std::string> heard;
    struct Listener : engine::Component {
        std::vector<std::string>* heard = nullptr;
        void OnDead(engine::Ref<SceneObject> killer) {
            heard->push_back(killer ? killer->Name() : "nobody");
        }
    };
    // The listener must be registered for the OnDead message to reach it by name. Being static,
    // the registration runs once even if the test is repeated in the same process.
    static const bool registered = engine::Registry::Component<Listener>("DeathListenerForTest")
                                       .Operation("OnDead", &Listener::OnDead);
    (void)registered;
    target->AddComponent<Listener>().heard = &heard;
    receiver->HP = 40;
    Start();
    // 40 - 40 = 0: reaching zero exactly is already death.
    Hit(40);
    EXPECT_EQ(receiver->HP, 0);
    EXPECT_EQ(heard, Texts{"Launcher"});
    EXPECT_TRUE(target->IsDestroyQueued());
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 2);
    EXPECT_EQ(Lines(LogLevel::Info),
              (Texts{kWith, "Dead Dead Dead ", "Task Completed", "OnLevelCheck"}));
    // A second explosion in the same frame finds the object still there: nothing more.
    Hit(10);
    // HP is 0 here and not negative, so the rule that negative hit points ignore hits can't be the
    // reason. It is the earlier death that blocks this one: a target whose HP is merely set to 0
    // still takes a hit, as a later test shows.
    EXPECT_EQ(receiver->HP, 0);
    EXPECT_EQ(CountInfo("Task Completed"), 1);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 2);

    std::vector<SceneObject*> wrecks;
    for (SceneObject* o : Scene().Objects())
        if (o->Name() == "Wreck" && o != wreck) wrecks.push_back(o);
    ASSERT_EQ(wrecks.size(), 1u);
    EXPECT_TRUE(wrecks[0]->ActiveSelf());
    EXPECT_LT(glm::distance(wrecks[0]->Position(), Vec3(5, 0, 5)), 1e-5f);
    Frames(1);
    // Destruction is deferred: the target could still be hit in the frame of its death and is gone
    // only after the next step.
    EXPECT_EQ(Scene().Find("Tower"), nullptr);
}

TEST_F(WeaponTarget, TheWreckKeepsTheVelocityAndIsSetSpinning) {
    auto body = [](SceneObject& o) -> engine::Rigidbody& {
        o.AddComponent<engine::BoxCollider>();
        auto& rb = o.AddComponent<engine::Rigidbody>();
        // Gravity is off so that nothing but the copied velocity and the spin moves the wreck.
        rb.useGravity = false;
        return rb;
    };
    engine::Rigidbody& rb = body(*target);
    body(*wreck);
    Start();
    rb.SetVelocity(Vec3(0, 0, 12));
    Hit(500);
    SceneObject* copy = nullptr;
    for (SceneObject* o : Scene().Objects())
        if (o->Name() == "Wreck" && o != wreck) copy = o;
    ASSERT_NE(copy, nullptr);
    engine::Rigidbody* wrb = copy->GetComponent<engine::Rigidbody>();
    // The velocity is compared before a frame runs, so it is the value handed over at the moment
    // of death; the spin is read after two frames.
    EXPECT_EQ(wrb->Velocity(), Vec3(0, 0, 12));
    Frames(2);
    EXPECT_GT(glm::length(wrb->AngularVelocity()), 0.0f);
}

TEST_F(WeaponTarget, NegativeHitPointsIgnoreHitsAndOtherValuesOnlyLog) {
    receiver->HP = 5;
    receiver->Effect.Reset();
    Start();
    // 5 - 6 = -1 brings the target below zero, with the wreck template removed as it isn't needed
    // here.
    Hit(6);
    EXPECT_EQ(receiver->HP, -1);
    mLog.Clear();
    // If it were applied, damage of -100 would raise HP from -1 to 99. The message is logged and
    // otherwise ignored.
    Hit(-100);
    EXPECT_EQ(receiver->HP, -1);
    EXPECT_EQ(Lines(LogLevel::Info), Texts{kWith});

    mLog.Clear();
    receiver->HP = 50;
    // A plain number and a message without a value both take the other path, which logs but leaves
    // HP alone. HP was set to 50 first, so negative hit points aren't what prevents the change.
    target->SendMessage("ApplyDamage", 20.0f);
    target->SendMessage("ApplyDamage");
    EXPECT_EQ(receiver->HP, 50);
    EXPECT_EQ(Lines(LogLevel::Info), (Texts{kWithout, kWithout}));
}

TEST_F(WeaponTarget, ZeroDamageStillRefreshesTheBarAndHugeDamageDoesNotWrap) {
    receiver->HitSound.clear();
    Start();
    // A wrong value is put in on purpose: the hit of 0 must work it out again as 100 / 100 = 1.
    bar->fillAmount = 0.3f;
    Hit(0);
    EXPECT_EQ(receiver->HP, 100);
    EXPECT_EQ(bar->FillAmount(), 1.0f);
    // The smallest int is written as a difference because 2147483648 doesn't fit an int literal.
    // Taking it from 100 would give 2147483748, which is over the limit, so HP stops at
    // 2147483647.
    Hit(-2147483647 - 1);
    EXPECT_EQ(receiver->HP, 2147483647);
    receiver->HP = 0;
    // 0 - 2147483647 still fits an int, so this result is exact and not limited.
    Hit(2147483647);
    EXPECT_EQ(receiver->HP, -2147483647);
}

TEST_F(WeaponTarget, PlayerFlyingTruckLosesTheLevelBeforeItsTaskIsCompleted) {
    target->AddComponent<PlayerDead>();
    receiver->HP = 10;
    Start();
    // 10 - 15 = -5 kills the target. PlayerDead answers the OnDead announcement, which goes out
    // before the task is completed, so the level is already lost by then.
    Hit(15);
    EXPECT_EQ(Orvan::GameManager::Instance().GameStatus, "Loose");
    // The loss's level check comes first, then the destruction's task and its check.
    EXPECT_EQ(Lines(LogLevel::Info),
              (Texts{kWith, "OnLevelCheck", "Dead Dead Dead ", "Task Completed", "OnLevelCheck"}));
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 2);
}

TEST_F(WeaponTarget, DeathHookAnswersTheAnnouncementWithOrWithoutKiller) {
    SceneObject& truck = Scene().CreateObject("FlyingTruck");
    truck.AddComponent<PlayerDead>();
    Start();
    truck.SendMessage("OnDead", engine::Arg(engine::Ref<SceneObject>(shooter)));
    EXPECT_EQ(Orvan::GameManager::Instance().GameStatus, "Loose");
    // The warning about a repeated loss shows that the message without a killer reached the hook
    // as well.
    truck.SendMessage("OnDead");
    EXPECT_EQ(Lines(LogLevel::Warning), Texts{"Game loose being called multiple times !"});
}

}  // namespace
