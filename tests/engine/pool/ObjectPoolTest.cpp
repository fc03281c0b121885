/*
 * Exercises the object pool from outside: preloading, hand-out, return, timed return, growth and
 * error reporting. Pool's static functions find a pool by name or by instance, while ObjectPool
 * holds the instances of one template. PoolProbe components write each enable, spawn, despawn and
 * disable to one shared event list, which lets the tests check the order of callbacks as well as
 * their number. SetUp gives each test a pool called VBullet with two preloaded copies. Timed
 * returns need the engine to step, whereas plain hand-outs and returns act at once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/data/SceneSerializer.h"
#include "engine/pool/ObjectPool.h"
#include "engine/pool/Pool.h"
#include "engine/pool/PoolListener.h"

using namespace engine;

namespace {

// One list for all probes, living as long as the process. SetUp clears it, otherwise events from
// an earlier test would show up in the next.
std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

// Records the lifecycle of a pooled instance, as the game's projectiles see it.
class PoolProbe : public Component, public PoolListener {
public:
    std::string label = "probe";
    float returnAfter = 0;  // > 0: asks to be taken back that long after each hand-out

    void OnEnable() override { Events().push_back(label + " enable"); }
    void OnDisable() override { Events().push_back(label + " disable"); }
    // The timed return is requested from inside the hand-out callback, so the pool must already
    // regard the object as spawned at this point.
    void OnSpawned() override {
        Events().push_back(label + " spawned");
        if (returnAfter > 0) Pool::Despawn(&Object(), returnAfter);
    }
    void OnDespawned() override { Events().push_back(label + " despawned"); }
};
// Runs during static initialisation, so the type and its fields are known by name before any test
// loads them from JSON.
const bool kProbe = Registry::Component<PoolProbe>("PoolProbe")
                        .Field("label", &PoolProbe::label)
                        .Field("returnAfter", &PoolProbe::returnAfter);

class ObjectPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        Events().clear();
        scene = &engine.ActiveScene();
        bullet = &MakeTemplate("Bullet", "bullet");
        SceneObject& holder = scene->CreateObject("Pools");
        pool = &holder.AddComponent<ObjectPool>();
        pool->poolName = "VBullet";
        pool->templateObject = Ref<SceneObject>(bullet);
        pool->preloadCount = 2;
        // The pool's fields were set after it was added to an active object. One frame runs before
        // the test body, and by then the two copies must exist.
        engine.Step(1.0f / 60);
    }

    SceneObject& MakeTemplate(const std::string& name, const std::string& label) {
        SceneObject& t = scene->CreateObject(name);
        // Switched off before the probe is added, so the template's own probe never logs an enable
        // and the event list starts empty.
        t.SetActive(false);
        t.AddComponent<PoolProbe>().label = label;
        return t;
    }

    Engine engine;
    CaptureSink log;
    ScopedLogSink attach{log};
    // These three point into the engine's scene and are set afresh in SetUp for each test; they
    // own nothing.
    Scene* scene = nullptr;
    SceneObject* bullet = nullptr;
    ObjectPool* pool = nullptr;
};

TEST_F(ObjectPoolTest, PreloadsInactiveCopiesAndLeavesTheTemplateAlone) {
    // The template is not counted as an instance and Owns() refuses it: two is the preload count
    // alone.
    EXPECT_EQ(pool->CountAll(), 2);
    EXPECT_EQ(pool->CountSpawned(), 0);
    EXPECT_FALSE(bullet->ActiveSelf());
    EXPECT_FALSE(pool->Owns(*bullet));
    EXPECT_TRUE(Events().empty());  // nothing came alive
}

TEST_F(ObjectPoolTest, HandsOutPlacedActiveInstanceAndTellsItAfterEnabling) {
    const Vec3 at(1, 2, 3);
    const Quat turn = Euler(0, 90, 0);
    SceneObject* b = Pool::Spawn("VBullet", at, turn);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, bullet);
    EXPECT_TRUE(b->ActiveInHierarchy());
    EXPECT_EQ(b->Position(), at);
    EXPECT_NEAR(Angle(b->Rotation(), turn), 0.0f, 1e-3f);
    EXPECT_TRUE(Pool::IsSpawned(b));
    // Enable comes first, so a listener hears of its hand-out when the object is already active
    // and placed.
    EXPECT_EQ(Events(), (std::vector<std::string>{"bullet enable", "bullet spawned"}));
    EXPECT_EQ(pool->CountSpawned(), 1);
}

TEST_F(ObjectPoolTest, TakesBackAndReusesTheSameInstance) {
    SceneObject* first = Pool::Spawn("VBullet", Vec3(0), Quat(1, 0, 0, 0));
    ASSERT_NE(first, nullptr);
    Events().clear();
    EXPECT_TRUE(Pool::Despawn(first));
    // The mirror image of a hand-out: the listener is told while still active, then disabled.
    EXPECT_EQ(Events(), (std::vector<std::string>{"bullet despawned", "bullet disable"}));
    EXPECT_FALSE(first->ActiveSelf());
    EXPECT_FALSE(Pool::IsSpawned(first));
    EXPECT_FALSE(Pool::Despawn(first));  // already back: nothing happens twice
    EXPECT_EQ(Events().size(), 2u);

    SceneObject* again = Pool::Spawn("VBullet", Vec3(5, 0, 0), Quat(1, 0, 0, 0));
    // The same object comes back although the second preloaded copy is also free, and the total
    // stays at 2.
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->Position(), Vec3(5, 0, 0));
    EXPECT_EQ(pool->CountAll(), 2);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(ObjectPoolTest, GrowsWhenEveryInstanceIsOutAndNeverHandsOneOutTwice) {
    std::vector<SceneObject*> out;
    // The first two requests can use the preloaded copies; the other three need new instances,
    // which stay in the pool after their return.
    for (int i = 0; i < 5; ++i) out.push_back(Pool::Spawn("VBullet", Vec3(0), Quat(1, 0, 0, 0)));
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_NE(out[i], nullptr);
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(out[i], out[j]);
    }
    EXPECT_EQ(pool->CountAll(), 5);
    EXPECT_EQ(pool->CountSpawned(), 5);
    for (SceneObject* o : out) Pool::Despawn(o);
    EXPECT_EQ(pool->CountSpawned(), 0);
    EXPECT_EQ(pool->CountAll(), 5);
}

TEST_F(ObjectPoolTest, TimedReturnFollowsGameTime) {
    SceneObject* b = Pool::Spawn("VBullet", Vec3(0), Quat(1, 0, 0, 0));
    ASSERT_TRUE(Pool::Despawn(b, 0.5f));
    const double asked = Time::Now();
    // Nine steps of 0.05 s reach 0.45 of the 0.5 s asked for, so the object must still be out.
    engine.StepSeconds(0.45, 0.05f);
    EXPECT_TRUE(Pool::IsSpawned(b));
    // Standing time still holds the return however long the frames run.
    Time::SetScale(0);
    engine.StepSeconds(2.0, 0.05f);
    EXPECT_TRUE(Pool::IsSpawned(b));
    Time::SetScale(1);
    // Stays at -1 if the object never returns, which makes the comparison below fail instead of
    // passing by accident.
    double returnedAt = -1;
    for (int i = 0; i < 10 && returnedAt < 0; ++i) {
        engine.Step(0.05f);
        if (!Pool::IsSpawned(b)) returnedAt = Time::Now();
    }
    // After the pause only 0.05 s of game time was left. The two seconds of frames at scale 0 must
    // not count, so the difference measured in game time is exactly the delay.
    EXPECT_NEAR(returnedAt - asked, 0.5, 1e-6);
    EXPECT_FALSE(b->ActiveSelf());
}

TEST_F(ObjectPoolTest, TimedReturnRunsWhileThePoolObjectIsInactive) {
    SceneObject* b = Pool::Spawn("VBullet", Vec3(0), Quat(1, 0, 0, 0));
    Pool::Despawn(b, 0.2f);
    // The countdown must not hang on the pool object's own updates, which stop when it is
    // inactive.
    pool->Object().SetActive(false);
    engine.StepSeconds(0.3);
    EXPECT_FALSE(Pool::IsSpawned(b));
}

TEST_F(ObjectPoolTest, EarlyReturnCancelsTheTimedOneForTheNextHandOut) {
    SceneObject* b = Pool::Spawn("VBullet", Vec3(0), Quat(1, 0, 0, 0));
    Pool::Despawn(b, 0.3f);
    engine.StepSeconds(0.1);
    Pool::Despawn(b);  // a hit
    SceneObject* again = Pool::Spawn("VBullet", Vec3(0), Quat(1, 0, 0, 0));
    // Only meaningful if the same object goes out again: the first life's request, due at 0.3 s,
    // would otherwise have nothing to take back.
    ASSERT_EQ(again, b);
    // Runs to 0.6 s, well past that old deadline, so a request left over from the first life would
    // end the second one early.
    engine.StepSeconds(0.5);
    EXPECT_TRUE(Pool::IsSpawned(again));
}

TEST_F(ObjectPoolTest, EarliestOfSeveralTimedReturnsWins) {
    SceneObject* b = Pool::Spawn("VBullet", Vec3(0), Quat(1, 0, 0, 0));
    const double start = Time::Now();
    Pool::Despawn(b, 0.5f);
    // The shorter delay comes second, so neither the first nor the latest request may simply win;
    // the earliest due time does.
    Pool::Despawn(b, 0.2f);
    double returnedAt = -1;
    // At most 60 steps of 0.02 s, or 1.2 s, which is past both deadlines, so a return that never
    // comes cannot hang the test.
    for (int i = 0; i < 60 && returnedAt < 0; ++i) {
        engine.Step(0.02f);
        if (!Pool::IsSpawned(b)) returnedAt = Time::Now();
    }
    EXPECT_NEAR(returnedAt - start, 0.2, 1e-6);
    Events().clear();
    engine.StepSeconds(0.5);
    EXPECT_TRUE(Events().empty());  // the later request found it back already
}

TEST_F(ObjectPoolTest, ListenerAskingForItsOwnReturnOnEveryHandOut) {
    SceneObject& shot = MakeTemplate("Shot", "shot");
    shot.GetComponent<PoolProbe>()->returnAfter = 0.25f;
    // A second pool on the same object as VBullet: one holder can carry several, told apart by
    // poolName.
    ObjectPool& shots = pool->Object().AddComponent<ObjectPool>();
    shots.poolName = "Shots";
    shots.templateObject = Ref<SceneObject>(&shot);
    for (int round = 0; round < 3; ++round) {
        SceneObject* s = Pool::Spawn("Shots", Vec3(0), Quat(1, 0, 0, 0));
        ASSERT_NE(s, nullptr);
        // The delay of 0.25 s lies between the two checks at 0.2 and 0.3 s. Every round repeats
        // them, so the request must be made anew at each hand-out.
        engine.StepSeconds(0.2);
        EXPECT_TRUE(Pool::IsSpawned(s)) << round;
        engine.StepSeconds(0.1);
        EXPECT_FALSE(Pool::IsSpawned(s)) << round;
    }
    // Three rounds were served by one instance, which means each return really made it available
    // again.
    EXPECT_EQ(shots.CountAll(), 1);
}

TEST_F(ObjectPoolTest, TellsActiveChildrenToo) {
    SceneObject& fx = scene->CreateObject("Impact");
    fx.SetActive(false);
    SceneObject& sparks = scene->CreateObject("Sparks", &fx);
    sparks.AddComponent<PoolProbe>().label = "sparks";
    SceneObject& off = scene->CreateObject("Off", &fx);
    // Inactive in its own right, so it stays off when the copy's root is switched on and its probe
    // must log nothing. Sparks is only off because of its parent.
    off.SetActive(false);
    off.AddComponent<PoolProbe>().label = "off";
    SceneObject* i = Pool::Spawn("VBullet", &fx, Vec3(0), Quat(1, 0, 0, 0));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(Events(), (std::vector<std::string>{"sparks enable", "sparks spawned"}));
    Events().clear();
    Pool::Despawn(i);
    EXPECT_EQ(Events(), (std::vector<std::string>{"sparks despawned", "sparks disable"}));
}

TEST_F(ObjectPoolTest, SecondTemplateUnderTheSameNameGetsItsOwnInstances) {
    SceneObject& impact = MakeTemplate("Impact", "impact");
    SceneObject* i = Pool::Spawn("VBullet", &impact, Vec3(0), Quat(1, 0, 0, 0));
    SceneObject* b = Pool::Spawn("VBullet", bullet, Vec3(0), Quat(1, 0, 0, 0));
    ASSERT_NE(i, nullptr);
    ASSERT_NE(b, nullptr);
    // Sharing a name must not mix templates: each request gets a copy of the template it passed.
    EXPECT_EQ(i->GetComponent<PoolProbe>()->label, "impact");
    EXPECT_EQ(b->GetComponent<PoolProbe>()->label, "bullet");
    EXPECT_EQ(Pool::PoolOf(b), pool);
    ObjectPool* impacts = Pool::PoolOf(i);
    ASSERT_NE(impacts, nullptr);
    EXPECT_NE(impacts, pool);
    // The extra pool for the second template carries the same name but is a separate object, so a
    // name alone does not identify one pool once several templates are used. PoolOf() does.
    EXPECT_EQ(impacts->poolName, "VBullet");
    Pool::Despawn(i);
    EXPECT_EQ(Pool::Spawn("VBullet", &impact, Vec3(0), Quat(1, 0, 0, 0)), i);
}

TEST_F(ObjectPoolTest, ReturnedInstanceLeavesWhatItWasAttachedTo) {
    SceneObject* b = Pool::Spawn("VBullet", Vec3(0), Quat(1, 0, 0, 0));
    SceneObject& monster = scene->CreateObject("Monster");
    b->SetParent(&monster);
    Pool::Despawn(b);
    // The return detaches the object. Had it stayed under Monster, destroying Monster would have
    // taken it along and the last line could not get it back.
    EXPECT_EQ(b->Parent(), nullptr);
    scene->Destroy(monster);
    engine.Step(1.0f / 60);
    EXPECT_EQ(Pool::Spawn("VBullet", Vec3(0), Quat(1, 0, 0, 0)), b);
}

TEST_F(ObjectPoolTest, InstanceDestroyedElsewhereIsMadeAgain) {
    SceneObject* b = Pool::Spawn("VBullet", Vec3(0), Quat(1, 0, 0, 0));
    Pool::Despawn(b);
    const Ref<SceneObject> old(b);
    scene->Destroy(*b);
    engine.Step(1.0f / 60);
    // The reference reads as empty once the frame has finished the destruction, which confirms
    // that the pool has really lost this instance.
    EXPECT_FALSE(old);
    std::vector<SceneObject*> out;
    for (int i = 0; i < 3; ++i) out.push_back(Pool::Spawn("VBullet", Vec3(0), Quat(1, 0, 0, 0)));
    for (SceneObject* o : out) {
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->ActiveInHierarchy());
    }
    // One of the two preloaded copies survived, so three hand-outs need two new ones: 1 + 2 = 3.
    // The destroyed instance is no longer counted.
    EXPECT_EQ(pool->CountAll(), 3);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(ObjectPoolTest, DestroyingThePoolDestroysItsInstances) {
    const Ref<SceneObject> out(Pool::Spawn("VBullet", Vec3(0), Quat(1, 0, 0, 0)));
    const Ref<SceneObject> in(Pool::Spawn("VBullet", Vec3(0), Quat(1, 0, 0, 0)));
    // One instance is out and one is back in the pool when it is destroyed; both must go.
    Pool::Despawn(in.Get());
    scene->Destroy(pool->Object());
    engine.Step(1.0f / 60);
    engine.Step(1.0f / 60);
    EXPECT_FALSE(out);
    EXPECT_FALSE(in);
    EXPECT_EQ(ObjectPool::Find("VBullet"), nullptr);
}

TEST_F(ObjectPoolTest, BadRequestsAreErrorLinesAndChangeNothing) {
    SceneObject& stranger = scene->CreateObject("Stranger");
    struct Case {
        std::function<bool()> call;
        std::string error;
    };
    // Each entry pairs a call that must return false with the one error line it must log. Calls
    // are wrapped in lambdas so they run inside the loop, after the log has been cleared.
    const std::vector<Case> cases = {
        {[] { return Pool::Spawn("Bullets", Vec3(0), Quat(1, 0, 0, 0)) != nullptr; },
         "pool \"Bullets\" does not exist"},
        {[&] { return Pool::Spawn("Nope", bullet, Vec3(0), Quat(1, 0, 0, 0)) != nullptr; },
         "pool \"Nope\" does not exist"},
        {[] { return Pool::Spawn("VBullet", nullptr, Vec3(0), Quat(1, 0, 0, 0)) != nullptr; },
         "pool \"VBullet\": no template object given"},
        {[&] { return Pool::Despawn(&stranger); },
         "object \"Stranger\" was not handed out by a pool"},
        {[&] { return Pool::Despawn(&stranger, 1.0f); },
         "object \"Stranger\" was not handed out by a pool"},
        {[] { return Pool::Despawn(nullptr); }, "pool: no object given to take back"},
        {[&] { return pool->Despawn(stranger); },
         "object \"Stranger\" is not an instance of pool \"VBullet\""},
        {[&] { return Pool::Despawn(bullet); }, "object \"Bullet\" was not handed out by a pool"},
    };
    for (const Case& c : cases) {
        log.Clear();
        EXPECT_FALSE(c.call()) << c.error;
        // Equality with a one-element list also fails on extra lines, so a bad request is reported
        // exactly once.
        EXPECT_EQ(log.Texts(LogLevel::Error), std::vector<std::string>{c.error});
    }
    EXPECT_TRUE(stranger.ActiveSelf());
    EXPECT_EQ(pool->CountAll(), 2);
}

TEST_F(ObjectPoolTest, CopyOfAnInstanceBelongsToNoPool) {
    SceneObject* b = Pool::Spawn("VBullet", Vec3(0), Quat(1, 0, 0, 0));
    SceneObject* copy = scene->Instantiate(*b);
    ASSERT_NE(copy, nullptr);
    // Pool membership belongs to the instance and must not be copied with it. Otherwise the pool
    // could take back an object it never handed out.
    EXPECT_EQ(Pool::PoolOf(copy), nullptr);
    EXPECT_FALSE(Pool::Despawn(copy));
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"object \"Bullet\" was not handed out by a pool"});
}

TEST_F(ObjectPoolTest, PoolWithoutTemplateOrWithBadPreloadSaysSo) {
    SceneObject& holder = scene->CreateObject("Broken");
    // Kept inactive while the fields are filled in, so the pool first comes alive with the bad
    // preload count already set.
    holder.SetActive(false);
    ObjectPool& broken = holder.AddComponent<ObjectPool>();
    broken.poolName = "Broken";
    broken.preloadCount = -1;
    holder.SetActive(true);
    // Only the preload count is reported on activation. The missing template stays quiet until
    // somebody asks for an instance, as the next request shows.
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"pool \"Broken\": preload count -1 is below 0"});
    log.Clear();
    EXPECT_EQ(Pool::Spawn("Broken", Vec3(0), Quat(1, 0, 0, 0)), nullptr);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"pool \"Broken\" has no template object"});
}

TEST_F(ObjectPoolTest, PoolFromASceneFileFindsItsTemplate) {
    const Json file = Json::parse(R"([
        {"id": 1, "name": "Projectile", "active": false,
         "components": [{"type": "PoolProbe", "fields": {"label": "file"}}]},
        {"id": 2, "name": "FilePools",
         "components": [{"type": "ObjectPool",
                         "fields": {"poolName": "FromFile", "templateObject": 1,
                                    "preloadCount": 3}}]}
    ])");
    // The pool's templateObject field holds 1, the id of Projectile in the same file, so the
    // reader has to turn ids into object references.
    auto loaded = engine::SceneSerializer::ReadObjects(*scene, file, "pools.json", nullptr, false);
    ASSERT_TRUE(loaded) << loaded.Error();
    ObjectPool* fromFile = ObjectPool::Find("FromFile");
    ASSERT_NE(fromFile, nullptr);
    // No frame has run since loading, so the three copies are made as part of it.
    EXPECT_EQ(fromFile->CountAll(), 3);
    SceneObject* p = Pool::Spawn("FromFile", Vec3(0), Quat(1, 0, 0, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetComponent<PoolProbe>()->label, "file");
}

}  // namespace

namespace {

// Counts OnStart calls, to tell one-time setup apart from being enabled again on each hand-out.
class StartCounter : public Component {
public:
    int starts = 0;
    void OnStart() override { ++starts; }
};
const bool kStartCounter = Registry::Component<StartCounter>("StartCounter");

TEST_F(ObjectPoolTest, InstanceWithManyChildrenActivatesEveryOne) {
    SceneObject& burst = scene->CreateObject("Burst");
    burst.SetActive(false);
    for (int i = 0; i < 20; ++i)
        scene->CreateObject("Spark" + std::to_string(i), &burst).AddComponent<PoolProbe>().label =
            std::to_string(i);
    SceneObject* b = Pool::Spawn("VBullet", &burst, Vec3(0), Quat(1, 0, 0, 0));
    ASSERT_NE(b, nullptr);
    int spawned = 0;
    // ends_with yields a bool that adds 0 or 1, so this counts hand-out events and skips the
    // enable events in the same list.
    for (const std::string& e : Events()) spawned += e.ends_with(" spawned");
    EXPECT_EQ(spawned, 20);
    for (SceneObject* child : b->Children()) EXPECT_TRUE(child->ActiveInHierarchy());
    Pool::Despawn(b);
    // The children are switched off through their parent, which is why the check looks at the
    // hierarchy and not at each child's own flag.
    for (SceneObject* child : b->Children()) EXPECT_FALSE(child->ActiveInHierarchy());
}

TEST_F(ObjectPoolTest, InstanceTakenBackBeforeAnyFrameIsSetUpWhenItFirstLivesThroughOne) {
    SceneObject& t = scene->CreateObject("Counted");
    t.SetActive(false);
    t.AddComponent<StartCounter>();
    SceneObject* c = Pool::Spawn("VBullet", &t, Vec3(0), Quat(1, 0, 0, 0));
    // Out and back with no frame in between, so the component never lives through one and its
    // start must stay pending.
    Pool::Despawn(c);
    engine.Step(1.0f / 60);
    EXPECT_EQ(c->GetComponent<StartCounter>()->starts, 0);
    ASSERT_EQ(Pool::Spawn("VBullet", &t, Vec3(0), Quat(1, 0, 0, 0)), c);
    engine.Step(1.0f / 60);
    // The first frame of the second life runs the start; this extra one shows that it is not
    // repeated.
    engine.Step(1.0f / 60);
    EXPECT_EQ(c->GetComponent<StartCounter>()->starts, 1);
}

}  // namespace
