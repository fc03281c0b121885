// Health and the weapon-kit target as the shipped gameplay scene carries them.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/data/SceneManager.h"
#include "engine/ui/Image.h"
#include "engine/weapons/DamagePackage.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_GameController.h"
#include "game/player/DamageManager.h"
#include "game/player/Health.h"
#include "game/player/HealthManager.h"
#include "tests/game/framework/TestSupport.h"

using engine::LogLevel;
using engine::SceneObject;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class ShippedGamePlay : public gametest::GameStateTest {
protected:
    // The level is set before the engine's first step, so that the set-ups running in that frame
    // see it. The function returns void because the ASSERT_ macros leave it with a plain return
    // when they fail.
    void Start(int level) {
        mEngine = std::make_unique<engine::Engine>();
        Orvan::GameManager::Instance().CurrentLevel = level;
        auto scene =
            engine::SceneManager::ReadSceneFile(engine::SceneManager::ScenePath("GamePlay"));
        ASSERT_TRUE(scene.Ok()) << scene.Error();
        mEngine->SetActiveScene(std::move(scene.Value()));
        mEngine->Step(kFrame);
        SceneObject* object = mEngine->ActiveScene().FindWithTag("GameController");
        ASSERT_NE(object, nullptr);
        controller = object->GetComponent<Orvan_GameController>();
        ASSERT_NE(controller, nullptr);
        controller->CloseObjective();
        // A further frame runs after CloseObjective, so the tests start from the state that
        // follows it.
        mEngine->Step(kFrame);
    }
    void TearDown() override {
        // The engine goes first, so the scene and its components are gone before the base
        // fixture's own clean-up runs.
        mEngine.reset();
        GameStateTest::TearDown();
    }

    std::unique_ptr<engine::Engine> mEngine;
    // Borrowed from a component of the active scene: valid from the end of Start until the engine
    // is reset.
    Orvan_GameController* controller = nullptr;
};

TEST_F(ShippedGamePlay, EveryCharacterBodyDrawsOnTheHealthShownUnderTheHud) {
    Start(1);
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
    HealthManager* manager = HealthManager::Instance.Get();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->Object().Path(), "GameCanvas/HUD/HealthBar");
    ASSERT_NE(manager->FG.Get(), nullptr);
    EXPECT_EQ(HealthManager::CurrentHealth, 100);
    for (const auto& player : controller->Players) {
        SceneObject* body = player.PlayerObject->FindChild("Body");
        ASSERT_NE(body, nullptr);
        EXPECT_NE(body->GetComponent<Health>(), nullptr);
    }
    SceneObject* active = controller->Players[0].PlayerObject->FindChild("Body");
    mLog.Clear();
    // One body takes the hit, but the bar belongs to the shared manager: 100 - 30 leaves 70, and
    // 70 / 100 gives the fill of 0.7. The 0.2 s that follow are 12 frames.
    active->SendMessage("RecieveDamage", 30.0f);
    mEngine->StepSeconds(0.2, kFrame);
    EXPECT_FLOAT_EQ(manager->FG->FillAmount(), 0.7f);
    // The level's monster may be ticking meanwhile; the receiver speaks once.
    const std::vector<std::string> lines = mLog.Texts(LogLevel::Info);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "RecieveDamage of Player is called"), 1);
}

TEST_F(ShippedGamePlay, TheTruckOfLevelTwoIsAWeaponKitTargetThatCompletesItsObjective) {
    Start(2);
    SceneObject* truck = mEngine->ActiveScene().Find("Level2/TargetTruck");
    ASSERT_NE(truck, nullptr);
    DamageManager* target = truck->GetComponent<DamageManager>();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->HPmax, 100);
    EXPECT_FALSE(target->OnFireParticle->IsEmitting());
    // Compared by difference, because the test relies on one objective being closed and not on how
    // many the level opens.
    const int open = Orvan::GameManager::Instance().Objectives;
    // 60 of the 100 points leaves 40, enough to start the fire but not to destroy the truck. The
    // later hit of 40 brings it to 0.
    truck->SendMessage("ApplyDamage", engine::DamagePackage{60, nullptr});
    EXPECT_TRUE(target->OnFireParticle->IsEmitting());
    mLog.Clear();
    truck->SendMessage("ApplyDamage", engine::DamagePackage{40, nullptr});
    mEngine->Step(kFrame);
    EXPECT_EQ(mEngine->ActiveScene().Find("Level2/TargetTruck"), nullptr);
    EXPECT_NE(mEngine->ActiveScene().Find("WreckTemplate"), nullptr);
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, open - 1);
    EXPECT_TRUE(mLog.Contains(LogLevel::Info, "Dead Dead Dead "));
}

// The flying truck's own hit points show on the health bar the player sees.
TEST_F(ShippedGamePlay, TheFlyingTrucksDamageLowersTheHudBar) {
    Start(6);
    SceneObject* flyer = nullptr;
    // Inactive trucks are skipped and the name is matched by prefix. The loop runs on after a
    // match, so the last active one in the scene's order is used.
    for (SceneObject* o : mEngine->ActiveScene().Objects())
        if (o->ActiveInHierarchy() && o->Name().starts_with("FlyingTruck")) flyer = o;
    ASSERT_NE(flyer, nullptr);
    DamageManager* damage = flyer->GetComponent<DamageManager>();
    ASSERT_NE(damage, nullptr);
    HealthManager* manager = HealthManager::Instance.Get();
    ASSERT_NE(manager, nullptr);
    // Both refer to the same image, which is why a hit of 25 on the truck shows as 0.75 on the
    // player's bar.
    EXPECT_EQ(damage->damageImage.Get(), manager->FG.Get());
    flyer->SendMessage("ApplyDamage", engine::DamagePackage{25, nullptr});
    mEngine->Step(kFrame);
    EXPECT_FLOAT_EQ(manager->FG->FillAmount(), 0.75f);
}

}  // namespace
