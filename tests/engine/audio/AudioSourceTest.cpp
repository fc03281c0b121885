/*
 * Drives audio through AudioSource components and the static Audio calls, then reads the service's
 * voice list to check what sounds, how far into its clip and how loud. Tests step the engine in
 * frames of 1/60 s, and clip lengths are picked so that a sound's end falls on a countable frame.
 * Log lines go to a capture sink, so refused calls are checked by their exact text. The last tests
 * leave the fixture out because they need two engines in turn, the registry alone, or no engine.
 */
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioService.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/data/DataFiles.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60;

// Member order matters: scene and service refer into the running engine, so they come after it,
// and attach needs log to exist. Destruction runs in reverse, so the temporary directory outlives
// the engine.
class AudioTest : public ::testing::Test {
protected:
    // A store of its own: the buses follow the stored volumes, a player's would change them.
    void SetUp() override { DataFiles::SetDirectory(mData.Path()); }
    // Runs before the members are destroyed, so the engine goes down with the store already
    // pointed at another path.
    void TearDown() override { DataFiles::SetDirectory(mData.PathOf("unused")); }

    testing_support::TempDir mData;
    Engine engine;
    CaptureSink log;
    ScopedLogSink attach{log};
    Scene& scene = engine.ActiveScene();
    AudioService& service = *AudioService::Get();

    // The scene keeps the component; callers get a reference. An empty clip suits sources that
    // only play one-shots, since PlayOneShot takes its own clip.
    AudioSource& MakeSource(const std::string& name, const std::string& clip = "") {
        AudioSource& s = scene.CreateObject(name).AddComponent<AudioSource>();
        s.clip = {clip};
        return s;
    }
    // Gives a snapshot in the service's order, so a test must ask again after each step to see new
    // positions.
    std::vector<AudioVoiceInfo> VoicesOf(VoiceKind kind) const {
        std::vector<AudioVoiceInfo> out;
        for (const AudioVoiceInfo& v : service.Voices())
            if (v.kind == kind) out.push_back(v);
        return out;
    }
};

TEST_F(AudioTest, GlobalPauseHoldsAOneShot) {
    AudioSource& source = MakeSource("Feet");
    // 0.5 s is 30 frames: 10 run before the pause and 20 after it. The 120 paused frames, four
    // times the clip's length, must add nothing.
    source.PlayOneShot({"tone:440:0.5"});
    ASSERT_EQ(VoicesOf(VoiceKind::OneShot).size(), 1u);
    engine.StepFrames(10, kFrame);
    EXPECT_NEAR(VoicesOf(VoiceKind::OneShot)[0].position, 10 * kFrame, 1e-6);

    Audio::SetPaused(true);
    EXPECT_TRUE(Audio::Paused());
    engine.StepFrames(120, kFrame);
    ASSERT_EQ(VoicesOf(VoiceKind::OneShot).size(), 1u);
    EXPECT_NEAR(VoicesOf(VoiceKind::OneShot)[0].position, 10 * kFrame, 1e-6);

    Audio::SetPaused(false);
    engine.StepFrames(19, kFrame);
    ASSERT_EQ(VoicesOf(VoiceKind::OneShot).size(), 1u);
    // The 30th unpaused frame reaches the clip's end: it is over.
    engine.StepFrames(1, kFrame);
    EXPECT_TRUE(VoicesOf(VoiceKind::OneShot).empty());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AudioTest, PauseHoldsEverySourceAndClipAtAPoint) {
    AudioSource& music = MakeSource("Music", "tone:220:2");
    music.loop = true;
    music.Play();
    // 0.2 s is 12 frames, of which 6 pass before the pause. This voice starts after the music, so
    // it is expected at index 1 below.
    Audio::PlayClipAtPoint({"tone:880:0.2"}, {1, 2, 3}, 0.5f);
    engine.StepFrames(6, kFrame);
    Audio::SetPaused(true);
    const auto before = service.Voices();
    // Long enough to show any time leaking through the pause: the point sound would end, and the 2
    // s loop would be 1 s off.
    engine.StepSeconds(5, kFrame);
    const auto after = service.Voices();
    ASSERT_EQ(after.size(), 2u);
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_DOUBLE_EQ(after[i].position, before[i].position);
    // Held counts as playing.
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(after[1].kind, VoiceKind::AtPoint);
    EXPECT_EQ(after[1].point, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(after[1].volume, 0.5f);
    // A sound started during the pause is held too.
    music.PlayOneShot({"tone:300:0.1"});
    engine.StepFrames(30, kFrame);
    EXPECT_EQ(VoicesOf(VoiceKind::OneShot).size(), 1u);
    Audio::SetPaused(false);
    // Twelve frames cover the 6 left of the point sound and all 6 of the 0.1 s one-shot, which was
    // held from its start.
    engine.StepFrames(12, kFrame);
    EXPECT_TRUE(VoicesOf(VoiceKind::OneShot).empty());
    EXPECT_TRUE(VoicesOf(VoiceKind::AtPoint).empty());
    EXPECT_TRUE(music.IsPlaying());
}

TEST_F(AudioTest, MainClipPlaysStopsLoopsAndRestarts) {
    AudioSource& source = MakeSource("Source", "tone:440:0.25");
    EXPECT_FALSE(source.IsPlaying());
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    // 0.25 s is 15 frames, so the clip still plays after 14 and is over after one more.
    engine.StepFrames(14, kFrame);
    EXPECT_TRUE(source.IsPlaying());
    engine.StepFrames(1, kFrame);
    EXPECT_FALSE(source.IsPlaying());

    source.loop = true;
    source.Play();
    engine.StepFrames(20, kFrame);
    EXPECT_TRUE(source.IsPlaying());
    // The time is that within the clip, not the total: 20 frames are 0.333 s, less one full round
    // of 0.25 s, which leaves 0.083 s.
    EXPECT_NEAR(source.PlaybackTime(), 20 * kFrame - 0.25, 1e-5);
    // Play restarts from the beginning.
    source.Play();
    EXPECT_EQ(source.PlaybackTime(), 0);
    EXPECT_EQ(VoicesOf(VoiceKind::Main).size(), 1u);

    // A one-shot plays over the main clip without replacing it; Stop ends both.
    source.PlayOneShot({"tone:600:1"}, 0.5f);
    // Set after the one-shot began, yet it still applies: the voice reads the call's 0.5 times the
    // source's 0.8, which is 0.4.
    source.volume = 0.8f;
    EXPECT_EQ(source.clip.name, "tone:440:0.25");
    ASSERT_EQ(VoicesOf(VoiceKind::OneShot).size(), 1u);
    EXPECT_FLOAT_EQ(VoicesOf(VoiceKind::OneShot)[0].volume, 0.4f);
    EXPECT_FLOAT_EQ(VoicesOf(VoiceKind::Main)[0].volume, 0.8f);
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_TRUE(service.Voices().empty());
}

TEST_F(AudioTest, PitchSetsHowFastASourcesSoundsPlay) {
    // The expected times show that pitch is limited. 30 frames are 0.5 s, so 2.0 s at pitch 100
    // means a rate of 4, and 0.05 s at pitch 0 means a rate of 0.1, slow but not frozen. The 4 s
    // clip outlasts even the fastest case.
    struct Case {
        float pitch;
        double after30Frames;
    };
    for (const Case c :
         {Case{1, 0.5}, Case{2, 1.0}, Case{0.5, 0.25}, Case{100, 2.0}, Case{0, 0.05}}) {
        AudioSource& source = MakeSource("Engine", "tone:110:4");
        source.pitch = c.pitch;
        source.Play();
        engine.StepFrames(30, kFrame);
        EXPECT_NEAR(source.PlaybackTime(), c.after30Frames, 1e-4) << c.pitch;
        source.Stop();
    }
    // A sound at a point plays as recorded.
    Audio::PlayClipAtPoint({"tone:110:4"}, Vec3(0));
    engine.StepFrames(30, kFrame);
    ASSERT_EQ(VoicesOf(VoiceKind::AtPoint).size(), 1u);
    EXPECT_NEAR(VoicesOf(VoiceKind::AtPoint)[0].position, 0.5, 1e-4);
}

TEST_F(AudioTest, OverlappingOneShotsPlayTogether) {
    AudioSource& source = MakeSource("Feet");
    source.PlayOneShot({"tone:440:0.5"});
    engine.StepFrames(6, kFrame);
    source.PlayOneShot({"tone:440:0.5"});
    const auto shots = VoicesOf(VoiceKind::OneShot);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_NEAR(shots[0].position, 0.1, 1e-6);
    EXPECT_EQ(shots[1].position, 0);
    // IsPlaying speaks for the main clip alone; live one-shots do not count.
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioTest, SoundRunsOnUnscaledTime) {
    AudioSource& source = MakeSource("Source", "tone:440:1");
    source.Play();
    Time::SetScale(0);
    engine.StepFrames(30, kFrame);
    EXPECT_NEAR(source.PlaybackTime(), 0.5, 1e-5);
    Time::SetScale(1);
}

TEST_F(AudioTest, DisablingOrDestroyingASourceStopsItsSounds) {
    AudioSource& a = MakeSource("A", "tone:440:5");
    AudioSource& b = MakeSource("B", "tone:440:5");
    a.Play();
    a.PlayOneShot({"tone:300:5"});
    b.Play();
    engine.Step(kFrame);
    // Takes effect without a step: both of this source's voices go, and the one left is b's.
    a.Object().SetActive(false);
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_EQ(service.Voices().size(), 1u);
    scene.Destroy(b.Object());
    engine.Step(kFrame);
    EXPECT_TRUE(service.Voices().empty());
}

TEST_F(AudioTest, PlayOnAwakePlaysEachTimeTheSourceIsEnabled) {
    SceneObject& o = scene.CreateObject("Music");
    // Inactive before the component is added, so the clip and playOnAwake are set by the time the
    // source is first enabled.
    o.SetActive(false);
    AudioSource& s = o.AddComponent<AudioSource>();
    s.clip = {"tone:200:3"};
    s.playOnAwake = true;
    EXPECT_FALSE(s.IsPlaying());
    o.SetActive(true);
    EXPECT_TRUE(s.IsPlaying());
    o.SetActive(false);
    EXPECT_FALSE(s.IsPlaying());
    o.SetActive(true);
    EXPECT_TRUE(s.IsPlaying());
}

TEST_F(AudioTest, BadCallsAreLogLinesAndChangeNothing) {
    AudioSource& s = MakeSource("Src", "tone:abc:1");
    s.Play();
    s.Play();  // the clip's error is written once
    s.PlayOneShot({});
    Audio::PlayClipAtPoint({}, {0, 0, 0});
    // Disabled only now, so the calls above fail on their clips alone. The next call has a good
    // clip and is refused for the disabled source, as a warning rather than an error.
    s.Object().SetActive(false);
    s.PlayOneShot({"tone:440:1"});
    EXPECT_TRUE(service.Voices().empty());
    EXPECT_EQ(
        log.Texts(LogLevel::Error),
        (std::vector<std::string>{
            "audio clip \"tone:abc:1\" cannot be loaded: \"tone:abc:1\": expected "
            "tone:<hertz>:<seconds>",
            "AudioSource \"Src\": PlayOneShot without a clip", "Audio.PlayClipAtPoint: no clip"}));
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              std::vector<std::string>{"AudioSource \"Src\": cannot PlayOneShot while disabled"});
}

TEST_F(AudioTest, TheLeastImportantVoicesGoSilentFirst) {
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 40; ++i) {
        AudioSource& s = MakeSource("S" + std::to_string(i), "tone:440:2");
        // A lower number matters more. The 8 sources at 200 start first, so an early start does
        // not keep them audible against the 32 at 10.
        s.priority = i < 8 ? 200 : 10;
        s.Play();
        sources.push_back(&s);
    }
    const auto audible = service.AudibleVoices();
    ASSERT_EQ(audible.size(), AudioService::kMaxAudibleVoices);
    for (const AudioVoiceInfo& v : audible) EXPECT_EQ(v.priority, 10);
    // Silenced voices keep their state.
    EXPECT_EQ(service.Voices().size(), 40u);
    EXPECT_TRUE(sources[0]->IsPlaying());
    EXPECT_EQ(Audio::OutputName(), "silent");
}

TEST(AudioPause, ANewEngineStartsUnpaused) {
    {
        // The inner scope ends this engine while it is still paused, before the second one is
        // built.
        Engine first;
        Audio::SetPaused(true);
        EXPECT_TRUE(Audio::Paused());
    }
    Engine second;
    EXPECT_FALSE(Audio::Paused());
}

TEST(AudioRegistry, SourceFieldsAndClipNamesInSceneFiles) {
    const TypeInfo* info = Registry::Find("AudioSource");
    ASSERT_NE(info, nullptr);
    std::vector<std::string> names;
    // Compared in order, so adding, renaming or moving a field means changing the expected list
    // too.
    for (const ComponentField* f : info->Fields()) names.push_back(f->name);
    EXPECT_EQ(names, (std::vector<std::string>{"clip", "volume", "priority", "loop", "playOnAwake",
                                               "pitch", "bus"}));
    EXPECT_NE(info->FindOperation("Play", typeid(void)), nullptr);
    EXPECT_NE(info->FindOperation("Stop", typeid(void)), nullptr);

    WriteContext wctx;
    EXPECT_EQ(FieldCodec<AudioClipRef>::Write({"audio/click"}, wctx), Json("audio/click"));
    ReadContext rctx;
    AudioClipRef clip{"old"};
    // A null is a valid way to say "no clip": the read succeeds and clears the old name.
    EXPECT_TRUE(FieldCodec<AudioClipRef>::Read(clip, Json(nullptr), rctx));
    EXPECT_TRUE(clip.Empty());
    std::vector<AudioClipRef> list;
    EXPECT_TRUE(FieldCodec<std::vector<AudioClipRef>>::Read(list, Json::array({"a", "b"}), rctx));
    EXPECT_EQ(list, (std::vector<AudioClipRef>{{"a"}, {"b"}}));
    ReadContext bad;
    EXPECT_FALSE(FieldCodec<AudioClipRef>::Read(clip, Json(3), bad));
    EXPECT_NE(bad.Error().find("expected a clip name, got "), std::string::npos) << bad.Error();

    // Buses by name; a misspelt one is an error and leaves the bus as it was.
    AudioBus bus = AudioBus::Effects;
    EXPECT_TRUE(FieldCodec<AudioBus>::Read(bus, Json("Music"), rctx));
    EXPECT_EQ(bus, AudioBus::Music);
    EXPECT_EQ(FieldCodec<AudioBus>::Write(AudioBus::Interface, wctx), Json("Interface"));
    ReadContext misspelt;
    EXPECT_FALSE(FieldCodec<AudioBus>::Read(bus, Json("Musik"), misspelt));
    EXPECT_EQ(bus, AudioBus::Music);
    EXPECT_NE(misspelt.Error().find("unknown value \"Musik\""), std::string::npos);
}

// The fixture would build an engine, so this is a plain test. Paused answers false without a log
// line, hence the single entry.
TEST(AudioWithoutEngine, CallsAreErrorLines) {
    CaptureSink log;
    ScopedLogSink attach(log);
    Audio::SetPaused(true);
    EXPECT_FALSE(Audio::Paused());
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"Audio.SetPaused: no engine is running"});
}

}  // namespace
