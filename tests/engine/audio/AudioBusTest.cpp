#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioService.h"
#include "engine/audio/ButtonClicks.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"
#include "engine/data/PersistentStore.h"
#include "engine/ui/Button.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

constexpr float kFrame = 1.0f / 60;

class AudioBusTest : public ::testing::Test {
protected:
    void SetUp() override { DataFiles::SetDirectory(mData.Path()); }
    void TearDown() override { DataFiles::SetDirectory(mData.PathOf("unused")); }

    AudioSource& Source(const std::string& name, AudioBus bus, float volume) {
        AudioSource& s = scene.CreateObject(name).AddComponent<AudioSource>();
        s.clip = {"tone:220:5"};
        s.bus = bus;
        s.volume = volume;
        s.loop = true;
        s.Play();
        return s;
    }
    float VolumeOf(const std::string& clip, AudioBus bus) const {
        for (const AudioVoiceInfo& v : service.AudibleVoices())
            if (v.clip == clip && v.bus == bus) return v.volume;
        ADD_FAILURE() << "no voice of " << clip;
        return -1;
    }

    TempDir mData;
    Engine engine;
    CaptureSink log;
    ScopedLogSink attach{log};
    Scene& scene = engine.ActiveScene();
    AudioService& service = *AudioService::Get();
};

// The stored volumes reach the buses in the frame they are set: the music bus follows the
// music setting, effects and interface the effects setting; values outside 0..1 are held to it.
TEST_F(AudioBusTest, StoredVolumesApplyToTheirBusesAtOnce) {
    Source("Music", AudioBus::Music, 0.5f);
    Source("Engine", AudioBus::Effects, 0.8f);
    Source("Click", AudioBus::Interface, 1);
    engine.StepFrames(1, kFrame);
    EXPECT_FLOAT_EQ(VolumeOf("tone:220:5", AudioBus::Music), 0.5f);

    struct Case {
        float music, effects;  // stored
        float heardMusic, heardEffects;  // bus volumes
    } cases[] = {{0.25f, 1, 0.25f, 1}, {1, 0.5f, 1, 0.5f}, {0, 0, 0, 0}, {3, -1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.music);
        PersistentStore::SetFloat(AudioService::kMusicVolumeKey, c.music);
        PersistentStore::SetFloat(AudioService::kEffectsVolumeKey, c.effects);
        // The settings panel writes during a frame; that frame's sound has the new volume.
        service.EndOfFrame();
        EXPECT_FLOAT_EQ(service.BusVolume(AudioBus::Music), c.heardMusic);
        EXPECT_FLOAT_EQ(service.BusVolume(AudioBus::Effects), c.heardEffects);
        EXPECT_FLOAT_EQ(service.BusVolume(AudioBus::Interface), c.heardEffects);
        EXPECT_FLOAT_EQ(VolumeOf("tone:220:5", AudioBus::Music), 0.5f * c.heardMusic);
        EXPECT_FLOAT_EQ(VolumeOf("tone:220:5", AudioBus::Effects), 0.8f * c.heardEffects);
        EXPECT_FLOAT_EQ(VolumeOf("tone:220:5", AudioBus::Interface), c.heardEffects);
    }
    // Removed settings read as full volume again.
    PersistentStore::DeleteKey(AudioService::kMusicVolumeKey);
    engine.StepFrames(1, kFrame);
    EXPECT_FLOAT_EQ(service.BusVolume(AudioBus::Music), 1);
    EXPECT_TRUE(log.Entries().empty());
}

// The pause panel's buttons still click: the interface bus plays on through the global pause,
// while the music and effects hold.
TEST_F(AudioBusTest, TheInterfacePlaysThroughThePause) {
    AudioSource& music = Source("Music", AudioBus::Music, 1);
    Audio::SetPaused(true);
    Audio::PlayInterface({"tone:880:0.5"});
    engine.StepFrames(12, kFrame);
    const auto positionOf = [&](const std::string& clip) {
        for (const AudioVoiceInfo& v : service.Voices())
            if (v.clip == clip) return v.position;
        return -1.0;
    };
    EXPECT_NEAR(positionOf("tone:880:0.5"), 12 * kFrame, 1e-6);
    EXPECT_DOUBLE_EQ(music.PlaybackTime(), 0);
    engine.StepFrames(30, kFrame);
    EXPECT_LT(positionOf("tone:880:0.5"), 0) << "played out while paused";
    Audio::SetPaused(false);
    engine.StepFrames(6, kFrame);
    EXPECT_NEAR(music.PlaybackTime(), 6 * kFrame, 1e-6);
    Audio::PlayInterface({});
    EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{"Audio.PlayInterface: no clip"});
}

// Menus that follow one another play one piece of music on: the next scene's music source goes
// on from where the last one's stopped, when it starts the same clip right after. A restart of
// the same source, other music or a start later on begins at the top.
TEST_F(AudioBusTest, MusicCarriesOverAChangeOfScene) {
    const auto startMusic = [&](const std::string& name, const std::string& clip) -> AudioSource& {
        AudioSource& s = scene.CreateObject(name).AddComponent<AudioSource>();
        s.clip = {clip};
        s.bus = AudioBus::Music;
        s.loop = true;
        s.Play();
        return s;
    };
    AudioSource& menu = startMusic("MainMenu", "tone:330:20");
    engine.StepFrames(60, kFrame);
    scene.Destroy(menu.Object());
    engine.StepFrames(1, kFrame);
    AudioSource& next = startMusic("PlayerSelection", "tone:330:20");
    EXPECT_NEAR(next.PlaybackTime(), 61 * kFrame, 1e-6);

    next.Play();
    EXPECT_DOUBLE_EQ(next.PlaybackTime(), 0) << "a restart of the same source";
    engine.StepFrames(30, kFrame);
    next.Object().SetActive(false);
    EXPECT_DOUBLE_EQ(startMusic("GamePlay", "tone:440:20").PlaybackTime(), 0) << "other music";
    AudioSource& effects = scene.CreateObject("Effects").AddComponent<AudioSource>();
    effects.clip = {"tone:330:20"};
    effects.Play();
    EXPECT_DOUBLE_EQ(effects.PlaybackTime(), 0) << "not on the music bus";
    engine.StepFrames(60, kFrame);
    EXPECT_DOUBLE_EQ(startMusic("Later", "tone:330:20").PlaybackTime(), 0) << "a second later";
    EXPECT_TRUE(log.Entries().empty());
}

// Every button of the scene, shown or hidden at the start, clicks on the interface bus.
TEST_F(AudioBusTest, ButtonClicksGivesEveryButtonOfTheSceneAClick) {
    Button& shown = scene.CreateObject("Play").AddComponent<Button>();
    SceneObject& hidden = scene.CreateObject("Close");
    Button& later = hidden.AddComponent<Button>();
    hidden.SetActive(false);
    scene.CreateObject("Sound").AddComponent<ButtonClicks>().clip = {"tone:1200:0.05"};
    engine.StepFrames(1, kFrame);
    ASSERT_TRUE(service.Voices().empty());

    ASSERT_TRUE(shown.Press());
    hidden.SetActive(true);
    ASSERT_TRUE(later.Press());
    const std::vector<AudioVoiceInfo> voices = service.Voices();
    ASSERT_EQ(voices.size(), 2u);
    for (const AudioVoiceInfo& v : voices) {
        EXPECT_EQ(v.clip, "tone:1200:0.05");
        EXPECT_EQ(v.bus, AudioBus::Interface);
    }
    EXPECT_TRUE(log.Entries().empty());
}

// A clip's Ogg Vorbis file is taken over its WAV file and streamed; a broken one is an error
// naming the file.
TEST_F(AudioBusTest, OggFilesLoadStreamedAndBrokenOnesNameTheFile) {
    TempDir content;
    const std::string music = Content::PathOf("audio/music/menu.ogg");
    const std::string bytes = TempDir::Read(music);
    ASSERT_FALSE(bytes.empty()) << music;
    content.Write("audio/loop.ogg", bytes);
    content.Write("audio/loop.wav", "not read");
    content.Write("audio/cut.ogg", bytes.substr(0, 3000));
    content.Write("audio/noise.ogg", std::string(5000, 'x'));
    const std::string previous = Content::Directory();
    Content::SetDirectory(content.Path());
    EXPECT_NEAR(Audio::ClipLength({"audio/loop"}), 64.0, 1e-3);
    const auto clip = service.Clip({"audio/loop"});
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->Streamed());
    EXPECT_TRUE(clip->samples.empty()) << "a streamed clip is not decoded whole";
    EXPECT_EQ(clip->channels, 2);
    for (const char* name : {"audio/cut", "audio/noise"}) {
        SCOPED_TRACE(name);
        log.Clear();
        EXPECT_LT(Audio::ClipLength({name}), 0);
        const auto errors = log.Texts(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(content.PathOf(std::string(name) + ".ogg") + ": "),
                  std::string::npos)
            << errors[0];
    }
    Content::SetDirectory(previous);
}

}  // namespace
