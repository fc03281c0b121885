/*
 * Checks how damage messages sent to either player body lower one health value, how that value
 * drives the bar and when it loses the level. A hit goes by message name to the body's Health and
 * from there to the manager held in HealthManager::Instance; the manager changes the static
 * CurrentHealth, tweens the bar and reports the loss to the game manager. Both statics live
 * outside the scene, so a manager must have started before hits count, and the health value
 * carries over from one scene to the next.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "game/player/Health.h"
#include "game/player/HealthManager.h"
#include "tests/game/player/PlayerTestSupport.h"

using engine::LogLevel;
using engine::SceneObject;
using Texts = std::vector<std::string>;

namespace {

/// A health manager with its bar and two player bodies (robot and car), each with a receiver.
class PlayerHealth : public playertest::PlayerSceneTest {
protected:
    void SetUp() override {
        PlayerSceneTest::SetUp();
        SceneObject& hud = Scene().CreateObject("HealthManager");
        manager = &hud.AddComponent<HealthManager>();
        manager->startHealth = 100;
        bar = &Scene().CreateObject("FG", &hud).AddComponent<engine::Image>();
        manager->FG = bar;
        robot = &Scene().CreateObject("Robot");
        robot->AddComponent<Health>();
        car = &Scene().CreateObject("Car");
        car->AddComponent<Health>();
    }
    // The message is matched by its text, so the default keeps the receiver's own spelling.
    void Hit(SceneObject& body, float amount, const char* message = "RecieveDamage") {
        body.SendMessage(message, amount);
    }

    HealthManager* manager = nullptr;
    engine::Image* bar = nullptr;
    SceneObject* robot = nullptr;
    SceneObject* car = nullptr;
};

TEST_F(PlayerHealth, StartFillsHealthAndLeavesTheBarAsTheSceneHasIt) {
    // Stands for a value left by an earlier scene; Start() must replace it with startHealth.
    HealthManager::CurrentHealth = -7;
    bar->fillAmount = 0.25f;
    Start();
    EXPECT_EQ(HealthManager::Instance.Get(), manager);
    EXPECT_EQ(HealthManager::CurrentHealth, 100);
    EXPECT_EQ(manager->showCurrentHealth, 0);
    EXPECT_EQ(bar->FillAmount(), 0.25f);
    EXPECT_TRUE(mLog.Entries().empty());
}

TEST_F(PlayerHealth, HealthAtExactlyZeroFailsTheLevelAndEveryLaterHitReportsAgain) {
    Start();
    Hit(*robot, 60);
    // 100 - 60 - 40 = 0, and zero already counts as dead. The receiver logs its own line after the
    // manager has dealt with the hit, so Dead comes first.
    Hit(*car, 40);
    EXPECT_EQ(HealthManager::CurrentHealth, 0);
    EXPECT_EQ(manager->showCurrentHealth, 0);
    EXPECT_EQ(Orvan::GameManager::Instance().GameStatus, "Loose");
    EXPECT_EQ(Lines(LogLevel::Info), (Texts{"RecieveDamage of Player is called", "Dead",
                                            "OnLevelCheck", "RecieveDamage of Player is called"}));
    EXPECT_TRUE(Lines(LogLevel::Warning).empty());
    mLog.Clear();

    // Health goes on falling below zero and the hit reports the loss again; the game manager
    // answers the repeat with a warning and leaves out the level check.
    Hit(*robot, 5, "Damage");
    EXPECT_EQ(HealthManager::CurrentHealth, -5);
    EXPECT_EQ(Lines(LogLevel::Info), (Texts{"Dead", "Damage of Player is called"}));
    EXPECT_EQ(Lines(LogLevel::Warning), Texts{"Game loose being called multiple times !"});
    EXPECT_EQ(Orvan::GameManager::Instance().GameStatus, "Loose");
}

TEST_F(PlayerHealth, JustAboveZeroIsStillAlive) {
    Start();
    Hit(*robot, 99.5f);
    EXPECT_EQ(Orvan::GameManager::Instance().GameStatus, "");
    EXPECT_EQ(Lines(LogLevel::Info), Texts{"RecieveDamage of Player is called"});
}

TEST_F(PlayerHealth, TheBarIsTweenedToItsShareInAFewFramesAndClampedAtZero) {
    Start();
    Hit(*robot, 30);
    EXPECT_EQ(HealthManager::CurrentHealth, 70);
    // The tween runs from 1 to 0.7 over 0.15 s, so at 0.1 s the bar must lie strictly between the
    // two.
    Step(0.1);
    EXPECT_GT(bar->FillAmount(), 0.7f);
    EXPECT_LT(bar->FillAmount(), 1.0f);
    Step(0.0667);  // past 0.15 s
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.7f);

    // 70 - 80 = -10 is kept in the health, while the bar's share of -0.1 shows as 0.
    Hit(*car, 80);
    EXPECT_EQ(HealthManager::CurrentHealth, -10);
    Step(0.2);
    EXPECT_EQ(bar->FillAmount(), 0.0f);
}

TEST_F(PlayerHealth, NegativeDamageRaisesHealthPastFullAndTheBarStaysFull) {
    Start();
    // Damage of -50 gives 100 + 50 = 150, a share of 1.5 that the bar shows as 1.
    Hit(*robot, -50, "ApplyDamage");
    EXPECT_EQ(HealthManager::CurrentHealth, 150);
    EXPECT_EQ(manager->showCurrentHealth, 150);
    Step(0.2);
    EXPECT_EQ(bar->FillAmount(), 1.0f);
    EXPECT_EQ(Lines(LogLevel::Info), Texts{"ApplyDamage of Player is called"});
}

TEST_F(PlayerHealth, EveryReceiverLowersTheOneSharedHealthWithItsOwnLine) {
    const struct {
        const char* message;
        const char* line;
    } cases[] = {{"RecieveDamage", "RecieveDamage of Player is called"},
                 {"Damage", "Damage of Player is called"},
                 {"ApplyDamage", "ApplyDamage of Player is called"}};
    Start();
    float expected = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        for (SceneObject* body : {robot, car}) {
            mLog.Clear();
            Hit(*body, 10, c.message);
            // Both bodies draw on the one counter: six hits of 10 take it from 100 to 40, which
            // stays above zero, so no Dead line joins the log.
            expected -= 10;
            EXPECT_EQ(HealthManager::CurrentHealth, expected);
            EXPECT_EQ(Lines(LogLevel::Info), Texts{c.line});
        }
    }
}

TEST_F(PlayerHealth, DamageWithoutAStartedManagerIsDroppedWithOneWarning) {
    HealthManager::Instance.Reset();
    HealthManager::CurrentHealth = 42;
    // Before the first frame the manager has not started.
    Hit(*robot, 10);
    EXPECT_EQ(HealthManager::CurrentHealth, 42);
    EXPECT_EQ(Lines(LogLevel::Warning),
              Texts{"Player damage of 10.000000 dropped: no health manager has started"});
    EXPECT_TRUE(Lines(LogLevel::Info).empty());

    // A manager of an unloaded scene no longer receives anything.
    Start();
    // Changing the scene empties Instance without a Reset() here, but CurrentHealth keeps the 100
    // that Start() gave it.
    mEngine->NewScene("Other");
    mLog.Clear();
    SceneObject& body = Scene().CreateObject("Robot");
    body.AddComponent<Health>();
    body.SendMessage("Damage", 10.0f);
    EXPECT_FALSE(HealthManager::Instance);
    EXPECT_EQ(HealthManager::CurrentHealth, 100);
    EXPECT_EQ(Lines(LogLevel::Warning).size(), 1u);
}

TEST_F(PlayerHealth, StartHealthOfZeroOrBelowIsAnErrorAndTheBarIsLeftAlone) {
    Start();
    // NAN compares false with everything, so a plain check for start <= 0 would let it through.
    for (const float start : {0.0f, -20.0f, NAN}) {
        SCOPED_TRACE(start);
        mLog.Clear();
        manager->startHealth = start;
        bar->fillAmount = 0.6f;
        // The first frame has already run OnStart(), so it is called by hand for each value.
        manager->OnStart();
        ASSERT_EQ(Lines(LogLevel::Error).size(), 1u);
        EXPECT_NE(Lines(LogLevel::Error)[0].find("startHealth"), std::string::npos);
        Hit(*robot, 1);
        Step(0.2);
        EXPECT_EQ(bar->fillAmount, 0.6f);
        EXPECT_EQ(Lines(LogLevel::Error).size(), 1u);
    }
}

TEST_F(PlayerHealth, HealthOutlivesTheSceneAndANewManagerFillsItAgain) {
    Start();
    Hit(*robot, 25);
    mEngine->NewScene("Next");
    EXPECT_EQ(HealthManager::CurrentHealth, 75);
    HealthManager& next = Scene().CreateObject("HealthManager").AddComponent<HealthManager>();
    next.startHealth = 300;
    Start();
    EXPECT_EQ(HealthManager::Instance.Get(), &next);
    EXPECT_EQ(HealthManager::CurrentHealth, 300);
}

}  // namespace
