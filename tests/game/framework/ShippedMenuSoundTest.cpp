// The shipped menus' sound: one piece of music that plays on from screen to screen, a click on
// every button, and both quieter or silent at once when the stored volumes change.
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/AudioService.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/data/PersistentStore.h"
#include "engine/data/SceneManager.h"
#include "engine/ui/Button.h"
#include "tests/game/framework/TestSupport.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class ShippedMenuSound : public gametest::GameStateTest {
protected:
    // Returns the first voice that plays the clip, or null. The pointer leads into the `voices`
    // member, so it outlives the call, but the next call replaces that list; fetch it again after
    // each call.
    const engine::AudioVoiceInfo* Voice(const std::string& clip) {
        voices = engine::AudioService::Get()->Voices();
        for (const engine::AudioVoiceInfo& v : voices)
            if (v.clip == clip) return &v;
        return nullptr;
    }
    std::vector<engine::AudioVoiceInfo> voices;
};

TEST_F(ShippedMenuSound, TheMusicPlaysOnFromMenuToMenuAndEveryButtonClicks) {
    engine::Engine engine;
    auto scene =
        engine::SceneManager::ReadBuildScene(engine::SceneManager::BuildIndexOf("MainMenu"));
    ASSERT_TRUE(scene.Ok()) << scene.Error();
    engine.SetActiveScene(std::move(scene.Value()));
    engine.StepSeconds(2.0, kFrame);
    const engine::AudioVoiceInfo* music = Voice("audio/music/menu");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->bus, engine::AudioBus::Music);
    // The tolerance of 0.05 s is three frames at sixty a second.
    EXPECT_NEAR(music->position, 2.0, 0.05);

    engine::PersistentStore::SetFloat(engine::AudioService::kMusicVolumeKey, 0.5f);
    // Still the old volume, although the setting has changed: `music` points into the list copied
    // before the change. One step later a new copy has to show half of it.
    const float full = music->volume;
    engine.StepFrames(1, kFrame);
    EXPECT_FLOAT_EQ(Voice("audio/music/menu")->volume, full * 0.5f);

    ASSERT_TRUE(engine::SceneManager::Load("PlayerSelection"));
    engine.StepFrames(3, kFrame);
    ASSERT_EQ(engine.ActiveScene().Name(), "PlayerSelection");
    // The earlier pointer went stale with the last Voice call, so the music is looked up again.
    music = Voice("audio/music/menu");
    ASSERT_NE(music, nullptr);
    EXPECT_GT(music->position, 2.0) << "the music went on, it did not start again";

    engine::Button* pressed = nullptr;
    // Keeps the last button that can be pressed; which one it is does not matter here.
    for (engine::Button* b : engine.ActiveScene().FindComponents<engine::Button>())
        if (b->CanPress()) pressed = b;
    ASSERT_NE(pressed, nullptr);
    pressed->Press();
    const engine::AudioVoiceInfo* click = Voice("audio/ui/click");
    ASSERT_NE(click, nullptr) << pressed->Object().Path();
    EXPECT_EQ(click->bus, engine::AudioBus::Interface);
    EXPECT_TRUE(mLog.Texts(engine::LogLevel::Error).empty());
}

// Buttons a screen makes for itself as it starts (the level selection's) click like the rest.
TEST_F(ShippedMenuSound, EveryButtonOfEveryMenuScreenClicks) {
    // A new engine for each screen, so every menu is tried as the first scene and not as a
    // follower of another.
    for (const char* name : {"Consent", "MainMenu", "PlayerSelection", "LevelSelection"}) {
        SCOPED_TRACE(name);
        engine::Engine engine;
        auto scene = engine::SceneManager::ReadBuildScene(engine::SceneManager::BuildIndexOf(name));
        ASSERT_TRUE(scene.Ok()) << scene.Error();
        engine.SetActiveScene(std::move(scene.Value()));
        engine.StepFrames(3, kFrame);
        // Counts the voices now playing the click. No frame passes between the two counts around a
        // press, so the difference is down to that press alone.
        const auto clicks = [] {
            int n = 0;
            for (const engine::AudioVoiceInfo& v : engine::AudioService::Get()->Voices())
                n += v.clip == "audio/ui/click";
            return n;
        };
        int buttons = 0;
        for (engine::Button* b : engine.ActiveScene().FindComponents<engine::Button>()) {
            // Asked as each button is reached, since an earlier press may have changed which ones
            // can be pressed.
            if (!b->CanPress()) continue;
            ++buttons;
            const int before = clicks();
            b->Press();
            EXPECT_EQ(clicks(), before + 1) << b->Object().Path() << " does not click";
        }
        // Without this a screen on which no button can be pressed would pass with nothing tested.
        EXPECT_GT(buttons, 0);
    }
}

}  // namespace
