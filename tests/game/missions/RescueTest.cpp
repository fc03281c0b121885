/*
 * Plays the rescue of a person and the delivery at a rescue point in a small scene built in code.
 * Touching the person hides its marker at once and, one second later, swaps it for a figure and
 * the active rescue point while the screen is covered. Touching the point deactivates it and, one
 * second later, hides the figure and reports one task. Most tests call OnCollisionEnter directly
 * and step a fixed number of frames, so the timed changes can be checked to the frame. One test
 * uses a real physics contact instead.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/data/PersistentStore.h"
#include "engine/minimap/MinimapMarker.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/PanelGroup.h"
#include "game/framework/Orvan_GameController.h"
#include "game/missions/RescueAI.h"
#include "game/missions/ResuePointCollision.h"
#include "game/missions/ScreenFader.h"
#include "tests/game/framework/TestSupport.h"

using engine::LogLevel;
using engine::SceneObject;

namespace {

// At this length 50 frames make one second, the delay of both timed changes; tests that step 51
// look one frame after it.
constexpr float kFrame = 1.0f / 50.0f;

/// A level with a person, three figures, an arrow, a rescue point with its marker, a fader and
/// a gameplay controller that counts the reported tasks.
class Rescue : public gametest::GameStateTest {
protected:
    // The person is left inactive until Begin, so a test can still change the stored character,
    // the fader or the colliders before the person starts up.
    void SetUp() override {
        GameStateTest::SetUp();
        engine::PersistentStore::Reload();
        // One test runs SetUp several times on the same fixture. Without this, pointers into the
        // destroyed earlier scene would stay at the front of the list and mFigures[0] would be one
        // of them.
        mFigures.clear();
        mEngine = std::make_unique<engine::Engine>();
        engine::Scene& s = mEngine->ActiveScene();
        SceneObject& controller = s.CreateObject("GameController");
        controller.SetTag("GameController");
        controller.AddComponent<Orvan_GameController>();
        SceneObject& overlay = s.CreateObject("Overlay");
        mOverlay = &overlay.AddComponent<engine::PanelGroup>();
        mOverlay->alpha = 0;
        overlay.AddComponent<PanelFader>();
        for (int i = 1; i <= 3; ++i) {
            mFigures.push_back(&s.CreateObject("Figure" + std::to_string(i)));
            mFigures.back()->SetActive(false);
        }
        mArrow = &s.CreateObject("Arrow");
        SceneObject& pointObject = s.CreateObject("RescuePoint");
        pointObject.SetActive(false);
        mPointMarker = &pointObject.AddComponent<engine::MinimapMarker>();
        point = &pointObject.AddComponent<ResuePointCollision>();
        // The point hides this one figure, which is also the one the person shows when no
        // character index has been stored.
        point->ResueMan = mFigures[0];
        SceneObject& personObject = s.CreateObject("Person");
        personObject.SetActive(false);
        person = &personObject.AddComponent<RescueAI>();
        person->ResueMan1 = mFigures[0];
        person->ResueMan2 = mFigures[1];
        person->ResueMan3 = mFigures[2];
        person->parkingPoint = &pointObject;
        person->Arrow = mArrow;
        mPersonMarker = &s.CreateObject("PersonMarker").AddComponent<engine::MinimapMarker>();
        person->item = mPersonMarker;
        mPlayer = &s.CreateObject("PlayerBody");
        mPlayer->SetTag("Player");
        mEnemy = &s.CreateObject("Monster");
        // Two open tasks let the delivery test see the count go down to 1 while one task remains.
        Orvan::GameManager::Instance().Objectives = 2;
    }
    void TearDown() override {
        // Destroying the engine ends the scene, so the raw pointers of the fixture are invalid
        // from here until the next SetUp. It goes before the base class removes the data
        // directory.
        mEngine.reset();
        GameStateTest::TearDown();
    }
    // Runs one frame so that the person has started before it is touched, then drops the start-up
    // messages so that log checks cover only the rescue itself.
    void Begin() {
        person->Object().SetActive(true);
        Step(1);
        mLog.Clear();
    }
    void Step(int frames) { mEngine->StepFrames(frames, kFrame); }
    static engine::Collision From(SceneObject& other) {
        engine::Collision c;
        c.object = &other;
        return c;
    }

    std::unique_ptr<engine::Engine> mEngine;
    RescueAI* person = nullptr;
    ResuePointCollision* point = nullptr;
    engine::PanelGroup* mOverlay = nullptr;
    std::vector<SceneObject*> mFigures;
    SceneObject* mArrow = nullptr;
    SceneObject* mPlayer = nullptr;
    SceneObject* mEnemy = nullptr;
    engine::MinimapMarker* mPointMarker = nullptr;
    engine::MinimapMarker* mPersonMarker = nullptr;
};

TEST_F(Rescue, PickUpHidesTheMarkerAtOnceAndSwapsBehindTheOpaqueScreenAtOneSecond) {
    Begin();
    person->OnCollisionEnter(From(*mPlayer));
    EXPECT_FALSE(mPersonMarker->IsShown());
    EXPECT_TRUE(person->Object().ActiveSelf());
    Step(25);  // 0.5 s
    // The cover is opaque after 25 frames, half a second before the swap, so the player doesn't
    // see the objects change.
    EXPECT_FLOAT_EQ(mOverlay->alpha, 1.0f);
    Step(24);  // 0.98 s
    EXPECT_TRUE(person->Object().ActiveSelf());
    EXPECT_TRUE(mArrow->ActiveSelf());
    Step(1);  // 1 s: swapped while covered
    EXPECT_FALSE(person->Object().ActiveSelf());
    EXPECT_TRUE(mFigures[0]->ActiveSelf());
    EXPECT_FALSE(mFigures[1]->ActiveSelf());
    EXPECT_TRUE(point->Object().ActiveSelf());
    EXPECT_FALSE(mArrow->ActiveSelf());
    // Just below 1 is accepted, because the screen may already be clearing in the frame of the
    // swap.
    EXPECT_GT(mOverlay->alpha, 0.9f);
    // 50 + 26 = 76 frames, or 1.52 s after the touch: the screen is clear again.
    Step(26);
    EXPECT_FLOAT_EQ(mOverlay->alpha, 0.0f);
}

TEST_F(Rescue, TheFigureFollowsTheActiveCharacter) {
    // Each pair is the stored index and the figure expected. An expected -1 matches no i from 0 to
    // 2, so no figure may show. The stored values 7 and -1 are outside the three figures, yet the
    // rescue must still go on with the point active and the arrow gone.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {7, -1}, {-1, -1}};
    for (const auto& [stored, figure] : cases) {
        SCOPED_TRACE(stored);
        // A fresh level for each stored index.
        TearDown();
        SetUp();
        // The index has to be stored before Begin, as the person takes it over while starting up.
        engine::PersistentStore::SetInt("ActivePlayerNo", stored);
        Begin();
        EXPECT_EQ(person->activePalyerIndex, stored);
        person->OnCollisionEnter(From(*mPlayer));
        Step(51);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(mFigures[static_cast<std::size_t>(i)]->ActiveSelf(), i == figure);
        EXPECT_TRUE(point->Object().ActiveSelf());
        EXPECT_FALSE(mArrow->ActiveSelf());
    }
}

TEST_F(Rescue, OnlyThePlayerCounts) {
    Begin();
    person->OnCollisionEnter(From(*mEnemy));
    // No pick-up happens in this test, so the point is activated by hand to give it a contact to
    // ignore.
    point->Object().SetActive(true);
    point->OnCollisionEnter(From(*mEnemy));
    Step(60);
    EXPECT_TRUE(person->Object().ActiveSelf());
    EXPECT_TRUE(mPersonMarker->IsShown());
    EXPECT_TRUE(point->Object().ActiveSelf());
    EXPECT_FALSE(point->isCollisionDone);
    EXPECT_TRUE(mLog.Texts().empty());
}

TEST_F(Rescue, TwoTouchesInTheFirstSecondEndTheSameWay) {
    Begin();
    person->OnCollisionEnter(From(*mPlayer));
    // The touches come at frames 0 and 20, so changes timed from them fall due at frames 50 and
    // 70. The first checks run at frame 51 and the last at frame 71, when a late second swap would
    // have shown itself.
    Step(20);
    person->OnCollisionEnter(From(*mPlayer));
    Step(31);
    EXPECT_FALSE(person->Object().ActiveSelf());
    EXPECT_TRUE(mFigures[0]->ActiveSelf());
    Step(20);
    EXPECT_TRUE(mFigures[0]->ActiveSelf());
    EXPECT_TRUE(point->Object().ActiveSelf());
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
}

TEST_F(Rescue, TheRescuePointReportsOnceAfterItsObjectWentInactive) {
    Begin();
    person->OnCollisionEnter(From(*mPlayer));
    Step(51);
    mLog.Clear();
    point->OnCollisionEnter(From(*mPlayer));
    EXPECT_FALSE(point->Object().ActiveSelf());
    EXPECT_TRUE(point->isCollisionDone);
    EXPECT_TRUE(mPointMarker->hidden == false);
    // A second touch during the wait and a third after the task is done must both be ignored; the
    // exact log below would show a repeat of either.
    point->OnCollisionEnter(From(*mPlayer));
    // The point's own object is already inactive during this wait, yet the timed call must still
    // arrive: nothing changes at frame 49, and the figure and marker go at frame 50.
    Step(49);
    EXPECT_TRUE(mFigures[0]->ActiveSelf());
    EXPECT_FALSE(mPointMarker->hidden) << "hidden only at the timed call";
    Step(1);
    EXPECT_FALSE(mFigures[0]->ActiveSelf());
    EXPECT_TRUE(mPointMarker->hidden);
    point->OnCollisionEnter(From(*mPlayer));
    Step(60);
    EXPECT_EQ(mLog.Texts(LogLevel::Info),
              (std::vector<std::string>{"Collision Enter called in ResuePointCollision ",
                                        "FadeOut called  ", "Task Completed", "OnLevelCheck"}));
    EXPECT_EQ(Orvan::GameManager::Instance().Objectives, 1);
    EXPECT_FLOAT_EQ(mOverlay->alpha, 0.0f);
}

TEST_F(Rescue, ARealContactOfThePlayersBodyPicksUp) {
    person->Object().AddComponent<engine::BoxCollider>();
    // The body falls onto the person's box. At a gravity of 9.81 even the full 3 units take about
    // 0.78 s, or 39 frames, so the contact lies within the first 60 and the swap 50 frames later
    // lies within the second 60.
    mPlayer->SetPosition(engine::Vec3(0, 3, 0));
    mPlayer->AddComponent<engine::SphereCollider>();
    mPlayer->AddComponent<engine::Rigidbody>();
    Begin();
    Step(60);
    EXPECT_FALSE(mPersonMarker->IsShown());
    Step(60);
    EXPECT_FALSE(person->Object().ActiveSelf());
    EXPECT_TRUE(point->Object().ActiveSelf());
}

TEST_F(Rescue, WithoutAFaderTheSwapStillHappensAndSaysWhy) {
    // The overlay is switched off before the person starts, so no active fader is there to be
    // found. The missing cover is reported twice but must not hold up the swap.
    mOverlay->Object().SetActive(false);
    Begin();
    person->OnCollisionEnter(From(*mPlayer));
    Step(51);
    EXPECT_FALSE(person->Object().ActiveSelf());
    EXPECT_EQ(mLog.Texts(LogLevel::Error),
              (std::vector<std::string>{"No screen fader found in the scene for Person !",
                                        "No screen fader found in the scene for Person !"}));
}

}  // namespace
