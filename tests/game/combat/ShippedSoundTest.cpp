// The sounds of the shipped gameplay scene as a player meets them: the music and the wind from
// the start, footsteps from the walk, the pause holding them all.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/AudioService.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/SceneManager.h"
#include "engine/input/TouchInput.h"
#include "engine/ui/Button.h"
#include "engine/vehicles/CarController.h"
#include "game/combat/TPUserControl.h"
#include "game/framework/GameManager.h"
#include "game/framework/Orvan_GameController.h"
#include "game/player/TransformManager.h"
#include "tests/game/framework/TestSupport.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class ShippedSound : public gametest::GameStateTest {
protected:
    void TearDown() override {
        mEngine.reset();
        GameStateTest::TearDown();
    }
    void Start(int level) {
        mEngine = std::make_unique<engine::Engine>();
        Orvan::GameManager::Instance().CurrentLevel = level;
        auto scene =
            engine::SceneManager::ReadSceneFile(engine::SceneManager::ScenePath("GamePlay"));
        ASSERT_TRUE(scene.Ok()) << scene.Error();
        mEngine->SetActiveScene(std::move(scene.Value()));
        mEngine->Step(kFrame);
        engine::SceneObject* object = mEngine->ActiveScene().FindWithTag("GameController");
        ASSERT_NE(object, nullptr);
        controller = object->GetComponent<Orvan_GameController>();
        // Closed only after the first step, when the controller has started. The half second that
        // follows lets the opening sounds get going.
        controller->CloseObjective();
        mEngine->StepSeconds(0.5, kFrame);
    }
    // The pointer leads into the member list, which each call fills anew. A result must therefore
    // be used up before the next call; null means that no voice plays this clip.
    const engine::AudioVoiceInfo* Voice(const std::string& clip) {
        voices = engine::AudioService::Get()->Voices();
        for (const engine::AudioVoiceInfo& v : voices)
            if (v.clip == clip) return &v;
        return nullptr;
    }

    std::unique_ptr<engine::Engine> mEngine;
    Orvan_GameController* controller = nullptr;
    std::vector<engine::AudioVoiceInfo> voices;
};

TEST_F(ShippedSound, MusicAndWindPlayFromTheStartAndThePauseHoldsThem) {
    Start(1);
    const engine::AudioVoiceInfo* music = Voice("audio/music/play");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->bus, engine::AudioBus::Music);
    EXPECT_TRUE(music->loop);
    EXPECT_GT(music->length, 30) << "real music, not a short tone";
    const engine::AudioVoiceInfo* wind = Voice("audio/ambience/wind");
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->bus, engine::AudioBus::Effects);

    controller->PauseGame();
    // The number is copied, not the pointer, since the next call to Voice replaces the list.
    const double held = Voice("audio/music/play")->position;
    mEngine->StepSeconds(1.0, kFrame);
    // The engine still steps for a full second, so an unchanged position shows that the pause
    // holds the sound and not that time stood still.
    EXPECT_DOUBLE_EQ(Voice("audio/music/play")->position, held);
    controller->ResumeGame();
    mEngine->StepSeconds(0.5, kFrame);
    // Playback goes on from where it was held: only the half second after resuming is added,
    // within about three frames.
    EXPECT_NEAR(Voice("audio/music/play")->position, held + 0.5, 0.05);
    EXPECT_TRUE(mLog.Texts(engine::LogLevel::Error).empty());
}

// The walk clip's foot events step on both feet, each with its own sound.
TEST_F(ShippedSound, WalkingStepsOnBothFeet) {
    Start(1);
    engine::TouchInput::SetAxis("Joystick Move Y", 1);
    std::set<std::string> heard;
    // The voices are read after every frame, because a footstep is short and could begin and end
    // between two wider checks. The set keeps each clip once, so a count of 1 means heard at least
    // once.
    for (int frame = 0; frame < 180; ++frame) {
        mEngine->Step(kFrame);
        for (const engine::AudioVoiceInfo& v : engine::AudioService::Get()->Voices())
            if (v.kind == engine::VoiceKind::OneShot) heard.insert(v.clip);
    }
    engine::TouchInput::SetAxis("Joystick Move Y", 0);
    EXPECT_EQ(heard.count("audio/steps/left"), 1u);
    EXPECT_EQ(heard.count("audio/steps/right"), 1u);
}

// The monster truck of a level that starts in it runs its engine, louder and higher as it
// gathers speed.
TEST_F(ShippedSound, TheTrucksEngineFollowsItsSpeed) {
    Start(3);
    engine::CarController* truck = nullptr;
    // Only a truck that is active and has an engine sound qualifies, which leaves out vehicles
    // switched off in this level.
    for (engine::CarController* c : mEngine->ActiveScene().FindComponents<engine::CarController>())
        if (c->Object().ActiveInHierarchy() && c->engineSound.Get()) truck = c;
    ASSERT_NE(truck, nullptr) << "no truck with an engine sound in level 3";
    engine::AudioSource* sound = truck->engineSound.Get()->GetComponent<engine::AudioSource>();
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(sound->IsPlaying());
    EXPECT_EQ(sound->clip.name, "audio/kits/engine");
    // Copied before the throttle opens, because the source's own fields change as the truck
    // drives.
    const float idlePitch = sound->pitch, idleVolume = sound->volume;
    engine::TouchInput::SetAxis(truck->throttleAxis, 1);
    mEngine->StepSeconds(2.0, kFrame);
    // No step follows the release, so the speed, pitch and volume read below are still those of
    // the last driven frame.
    engine::TouchInput::SetAxis(truck->throttleAxis, 0);
    // The sign only tells the direction, so the size of the speed is compared.
    EXPECT_GT(std::abs(truck->ForwardSpeed()), 5);
    EXPECT_GT(sound->pitch, idlePitch + 0.2f);
    EXPECT_GT(sound->volume, idleVolume + 0.1f);
}

// The change to the truck sounds over its 2.5 s and no longer once it is over.
TEST_F(ShippedSound, TheChangeToTheTruckSoundsWhileItPlays) {
    Start(1);
    TransformManager* manager = mEngine->ActiveScene().FindComponent<TransformManager>();
    ASSERT_NE(manager, nullptr);
    engine::SceneObject* toTruck = manager->ToMonsterTruckButton.Get();
    ASSERT_NE(toTruck, nullptr);
    engine::Button* button = toTruck->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    // The sound must be silent before the press, so that the voice found later can only come from
    // the change.
    ASSERT_EQ(Voice("audio/kits/transform"), nullptr);
    ASSERT_TRUE(button->Press()) << button->WhyNotPressable();
    mEngine->StepSeconds(0.5, kFrame);
    const engine::AudioVoiceInfo* change = Voice("audio/kits/transform");
    ASSERT_NE(change, nullptr);
    EXPECT_NEAR(change->length, 2.5, 1e-3);
    // Together with the first half second this makes 3.0 s, half a second past the end of the 2.5
    // s clip. A looping or restarted sound would still be in the list.
    mEngine->StepSeconds(2.5, kFrame);
    EXPECT_EQ(Voice("audio/kits/transform"), nullptr);
    EXPECT_TRUE(mLog.Texts(engine::LogLevel::Error).empty());
}

}  // namespace
