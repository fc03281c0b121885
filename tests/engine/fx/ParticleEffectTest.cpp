/*
 * Steps an engine by hand in frames of 0.05 s and checks what particle effects emit, keep alive
 * and drop. The fixture builds a parent effect with a child effect, so a test can tell whether
 * Play and Stop reach the child. Tests set fields, call Play, advance frames and read the emitted
 * count, the live particles and the emitting and playing states. One test compares the system's
 * own list of effects with a scan of the scene, and the last reads the registry alone.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/fx/FxSystem.h"
#include "engine/fx/ParticleEffect.h"

using namespace engine;

namespace {

class ParticleTest : public ::testing::Test {
protected:
    Engine engine;
    Scene& scene = engine.ActiveScene();
    SceneObject& root = scene.CreateObject("Fire");
    ParticleEffect& fire = root.AddComponent<ParticleEffect>();
    // Child of the parent object above, which is how Play and Stop with children reach it.
    ParticleEffect& smoke = scene.CreateObject("Smoke", &root).AddComponent<ParticleEffect>();

    void SetUp() override {
        for (ParticleEffect* e : {&fire, &smoke}) {
            // At 20 per second a 0.05 s frame emits one particle, so counts below follow the
            // frames played: 1 s of duration is 20 frames, 0.5 s of life is 10.
            e->duration = 1;
            e->lifetime = 0.5f;
            e->emissionRate = 20;
        }
        engine.Step(0.05f);
    }
    // The time scale is set through a static call, and a fatal assertion can leave a test while it
    // is 0, so it is put back here.
    void TearDown() override { Time::SetScale(1); }

    // The effects the system steps are those the scene's lookup finds enabled, in its order.
    void ExpectEffectsAsScanned(const char* when) {
        std::vector<ParticleEffect*> scanned;
        for (ParticleEffect* e : scene.FindComponents<ParticleEffect>())
            if (e->IsActiveAndEnabled()) scanned.push_back(e);
        EXPECT_EQ(scene.GetSystem<FxSystem>()->Effects(), scanned) << when;
    }
};

TEST_F(ParticleTest, EmitsForItsDurationThenEndsWhenTheLastParticleDies) {
    fire.Play(false);
    EXPECT_TRUE(fire.IsPlaying());
    EXPECT_FALSE(smoke.IsPlaying());
    engine.StepFrames(10, 0.05f);
    EXPECT_EQ(fire.EmittedCount(), 10u);
    // Half a second of life: ten particles alive at 20 per second.
    EXPECT_EQ(fire.Particles().size(), 10u);
    engine.StepFrames(10, 0.05f);
    EXPECT_EQ(fire.EmittedCount(), 20u);
    EXPECT_FALSE(fire.IsEmitting());
    EXPECT_TRUE(fire.IsPlaying());
    // The twentieth particle, emitted at 1 s, dies at 1.5 s, so the effect still plays after nine
    // more frames and ends on the tenth.
    engine.StepFrames(9, 0.05f);
    EXPECT_TRUE(fire.IsPlaying());
    engine.Step(0.05f);
    EXPECT_FALSE(fire.IsPlaying());
    EXPECT_TRUE(fire.Particles().empty());
}

TEST_F(ParticleTest, StopWithChildrenLetsParticlesFinish) {
    fire.Play();
    EXPECT_TRUE(smoke.IsPlaying());
    engine.StepFrames(6, 0.05f);
    fire.Stop();
    EXPECT_FALSE(fire.IsEmitting());
    EXPECT_FALSE(smoke.IsEmitting());
    EXPECT_TRUE(fire.IsPlaying());
    EXPECT_TRUE(smoke.IsPlaying());
    const std::uint64_t emitted = fire.EmittedCount();
    // The newest particle came in the sixth frame and lives for ten more, so nine frames leave it
    // alive.
    engine.StepFrames(9, 0.05f);
    EXPECT_EQ(fire.EmittedCount(), emitted);
    EXPECT_TRUE(fire.IsPlaying());
    engine.Step(0.05f);
    EXPECT_FALSE(fire.IsPlaying());
    EXPECT_FALSE(smoke.IsPlaying());
}

TEST_F(ParticleTest, StopWithClearEndsAtOnce) {
    fire.Play();
    engine.StepFrames(6, 0.05f);
    fire.Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(fire.IsPlaying());
    EXPECT_FALSE(smoke.IsPlaying());
}

TEST_F(ParticleTest, StopWithoutChildrenLeavesThemEmitting) {
    fire.Play();
    engine.StepFrames(3, 0.05f);
    fire.Stop(false, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_FALSE(fire.IsPlaying());
    EXPECT_TRUE(smoke.IsEmitting());
}

TEST_F(ParticleTest, LoopingKeepsEmittingAndBurstsEachCycle) {
    fire.loop = true;
    fire.burstCount = 5;
    fire.emissionRate = 0;
    fire.lifetime = 10;
    fire.Play(false);
    // Play itself fires the first burst, before a frame is stepped.
    EXPECT_EQ(fire.EmittedCount(), 5u);
    engine.StepFrames(20, 0.05f);
    EXPECT_EQ(fire.EmittedCount(), 10u);
    // Bursts fall at 0, 1, 2 and 3 s: four times five is 20.
    engine.StepFrames(40, 0.05f);
    EXPECT_EQ(fire.EmittedCount(), 20u);
    EXPECT_TRUE(fire.IsEmitting());
}

TEST_F(ParticleTest, StandsStillAtTimeScaleZeroAndRespectsTheCap) {
    fire.maxParticles = 4;
    fire.lifetime = 5;
    fire.Play(false);
    engine.StepFrames(3, 0.05f);
    const auto particles = fire.Particles();
    Time::SetScale(0);
    engine.StepFrames(100, 0.05f);
    ASSERT_EQ(fire.Particles().size(), particles.size());
    for (std::size_t i = 0; i < particles.size(); ++i) {
        EXPECT_EQ(fire.Particles()[i].age, particles[i].age);
        EXPECT_EQ(fire.Particles()[i].position, particles[i].position);
    }
    Time::SetScale(1);
    // Emission alone would be well past four by the end of this, and a 5 s life lets none die, so
    // the cap is what holds the count.
    engine.StepFrames(20, 0.05f);
    EXPECT_EQ(fire.Particles().size(), 4u);
}

TEST_F(ParticleTest, PlaysOnCreationWhenAsked) {
    SceneObject& o = scene.CreateObject("Burst");
    // Made inactive so the flag can be set before the effect wakes; activation then starts it
    // without a step.
    o.SetActive(false);
    ParticleEffect& e = o.AddComponent<ParticleEffect>();
    e.playOnAwake = true;
    EXPECT_FALSE(e.IsPlaying());
    o.SetActive(true);
    EXPECT_TRUE(e.IsPlaying());
}

// The system keeps its list of effects between frames: effects made, hidden and destroyed
// since the last frame must be stepped, skipped and never touched.
TEST_F(ParticleTest, StepsTheEffectsOfEachFrameAsTheSceneHasThem) {
    fire.Play(false);
    smoke.Play(false);
    engine.StepFrames(2, 0.05f);
    SceneObject& spark = scene.CreateObject("Spark");
    ParticleEffect& late = spark.AddComponent<ParticleEffect>();
    late.duration = 1;
    late.emissionRate = 20;
    late.Play(false);
    smoke.Object().SetActive(false);
    // No frame has run since the changes, so the list must follow them at once.
    ExpectEffectsAsScanned("one made, one hidden");
    engine.StepFrames(2, 0.05f);
    EXPECT_EQ(fire.EmittedCount(), 4u);
    EXPECT_EQ(smoke.EmittedCount(), 2u);
    EXPECT_EQ(late.EmittedCount(), 2u);
    scene.Destroy(spark);
    engine.StepFrames(2, 0.05f);
    ExpectEffectsAsScanned("one destroyed");
    EXPECT_EQ(fire.EmittedCount(), 6u);
    smoke.Object().SetActive(true);
    // Off and on again must not move the effect to the end of the list.
    fire.SetEnabled(false);
    fire.SetEnabled(true);
    ExpectEffectsAsScanned("shown and re-enabled: back in their places");
    engine.Step(0.05f);
    // Two before hiding plus one now: the four hidden frames add nothing to the count.
    EXPECT_EQ(smoke.EmittedCount(), 3u);
}

TEST(ParticleRegistry, FieldsAndOperations) {
    const TypeInfo* info = Registry::Find("ParticleEffect");
    ASSERT_NE(info, nullptr);
    std::vector<std::string> names;
    for (const ComponentField* f : info->Fields()) names.push_back(f->name);
    // Order counts here: moving a field fails the test as much as dropping one.
    EXPECT_EQ(names,
              (std::vector<std::string>{"duration", "loop", "lifetime", "emissionRate",
                                        "burstCount", "maxParticles", "startSpeed", "gravity",
                                        "color", "size", "playOnAwake", "glow", "growth"}));
    EXPECT_NE(info->FindOperation("Play", typeid(void)), nullptr);
    EXPECT_NE(info->FindOperation("Stop", typeid(void)), nullptr);
}

}  // namespace
