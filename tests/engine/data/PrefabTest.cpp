/*
 * Tests how prefab files become objects in a scene, and which message comes back when they can't.
 * The tests write prefab JSON into a temporary content folder, read a scene text that names those
 * prefabs, then look up the results by file id, name or child path and compare fields, references
 * and placement. Two component types registered at start-up carry the fields the JSON sets. One
 * test needs no scene text and copies a nested prefab straight into the engine's active scene.
 * Error tests compare whole messages, so rewording one in the reader means changing the expected
 * text here.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/data/Content.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneManager.h"
#include "engine/data/SceneSerializer.h"
#include "tests/engine/core/TempDir.h"
#include "tests/engine/core/WalkedTransform.h"

using namespace engine;
using testing_support::TempDir;
using namespace std::string_literals;

namespace {

// Sits in a vector inside a component, so its reference is nested; copying a prefab has to lead
// such references to the copy's own objects too.
struct Drop {
    std::string item;
    Ref<SceneObject> at;
};

// Carries the kinds of field the prefab JSON sets: number, text, object reference and list of
// records. A default shows through where the JSON leaves a field out: kRobot gives no label, so an
// untouched robot still reads "armour".
class Armour : public Component {
public:
    int health = 10;
    std::string label = "armour";
    Ref<SceneObject> hand;
    std::vector<Drop> drops;
    // Counts OnCreate calls over all instances, and the fixture does not reset it, so a test must
    // zero it just before the step it measures.
    static inline int created = 0;
    void OnCreate() override { ++created; }
};

// Holds two kinds of reference: target resolves to an object, armour to a component on the object
// named. In kRobot "armour": 1 therefore ends at the Armour on the root, object 1.
class Aim : public Component {
public:
    Ref<Armour> armour;
    Ref<SceneObject> target;
};

// Runs while globals are initialised, so the types are known before a test reads JSON, which uses
// the registered names and not the C++ ones. The chain goes left to right: Drop is recorded before
// Armour, whose drops field holds it, and a false result would skip the registrations after it.
const bool kRegistered =
    Registry::Record<Drop>("PrefabDrop").Field("item", &Drop::item).Field("at", &Drop::at) &&
    Registry::Component<Armour>("PrefabArmour")
        .Field("health", &Armour::health)
        .Field("label", &Armour::label)
        .Field("hand", &Armour::hand)
        .Field("drops", &Armour::drops) &&
    Registry::Component<Aim>("PrefabAim")
        .Field("armour", &Aim::armour)
        .Field("target", &Aim::target);

// A robot: a root with armour, an arm with a hand, references inside.
constexpr const char* kRobot = R"({"name": "Robot", "objects": [
  {"id": 1, "name": "Robot", "tag": "Enemy", "layer": 9, "position": [0, 0, 0],
   "components": [{"type": "PrefabArmour",
                   "fields": {"health": 30, "hand": 3, "drops": [{"item": "bolt", "at": 2}]}}]},
  {"id": 2, "name": "Arm", "parent": 1, "position": [1, 0, 0]},
  {"id": 3, "name": "Hand", "parent": 2, "position": [0, -1, 0],
   "components": [{"type": "PrefabAim", "fields": {"armour": 1}}]}
]})";

// Gives each test its own folder with Robot.json and makes it the content directory, so prefab
// names resolve to files the test controls.
class Prefab : public ::testing::Test {
protected:
    Prefab() {
        mDir.Write("prefabs/Robot.json", kRobot);
        Content::SetDirectory(mDir.Path());
    }
    // This body runs before mDir is destroyed, so the shared content directory lets go of the
    // folder while it still exists.
    ~Prefab() override { Content::SetDirectory(""); }
    // Wraps a JSON array into a scene text and reads it with no scene file on disk; "level.json"
    // is just the name that error messages begin with. The Result owns the scene, so a test must
    // keep it while using object pointers taken from the scene.
    Result<std::unique_ptr<Scene>> Read(const std::string& objects) {
        return SceneManager::ReadSceneText(R"({"name": "Level", "objects": )" + objects + "}",
                                           "level.json");
    }

    TempDir mDir;
    Engine mEngine;
    // Must stay declared before mAttach, which is built from it; members are destroyed in reverse,
    // so mAttach also goes first.
    CaptureSink mLog;
    ScopedLogSink mAttach{mLog};
};

// An instance's own keys (name, position, rotation, active, tag, layer) change the root of its
// copy. Overrides change what the copy contains: an entry without a path means the root, one with
// a path such as Arm/Hand means that descendant.
TEST_F(Prefab, PlacedThreeTimesWithOverrides) {
    auto read = Read(R"([
      {"id": 10, "prefab": "Robot"},
      {"id": 20, "prefab": "Robot", "name": "Boss", "position": [5, 0, 0], "rotation": [0, 90, 0],
       "overrides": [{"type": "PrefabArmour", "fields": {"health": 99, "label": "boss"}},
                     {"path": "Arm/Hand", "type": "PrefabAim", "enabled": false}]},
      {"id": 30, "prefab": "Robot", "name": "Sleeper", "active": false, "tag": "Untagged",
       "layer": 3, "overrides": [{"path": "Arm", "active": false}]},
      {"id": 40, "name": "After"}
    ])");
    ASSERT_TRUE(read) << read.Error();
    Scene& scene = *read.Value();
    // An instance's file id belongs to the root of its copy; Arm and Hand are reached from there
    // by path.
    SceneObject* robot = scene.FindByFileId(10);
    SceneObject* boss = scene.FindByFileId(20);
    SceneObject* sleeper = scene.FindByFileId(30);
    ASSERT_TRUE(robot && boss && sleeper);
    ASSERT_NE(scene.FindByFileId(40), nullptr) << "fresh ids of the copies leave the file's ids";
    // Three copies of the robot's three objects make 9, and After makes 10.
    EXPECT_EQ(scene.Objects().size(), 10u);

    // Untouched: the prefab as written.
    EXPECT_EQ(robot->Name(), "Robot");
    EXPECT_EQ(robot->Tag(), "Enemy");
    EXPECT_EQ(robot->Layer(), 9);
    auto* armour = robot->GetComponent<Armour>();
    ASSERT_NE(armour, nullptr);
    EXPECT_EQ(armour->health, 30);
    // Robot.json writes this hand as id 3, which counts only inside that file: the level has no
    // object 3, yet the reference resolves within the copy.
    EXPECT_EQ(armour->hand.Get(), robot->FindChild("Arm/Hand")) << "inside: its own hand";
    ASSERT_EQ(armour->drops.size(), 1u);
    EXPECT_EQ(armour->drops[0].at.Get(), robot->FindChild("Arm"));
    EXPECT_EQ(robot->FindChild("Arm/Hand")->GetComponent<Aim>()->armour.Get(), armour);

    // Overridden fields, placement, name and enabled flag; the rest from the prefab.
    EXPECT_EQ(boss->Name(), "Boss");
    EXPECT_EQ(boss->Tag(), "Enemy");
    EXPECT_NEAR(Distance(boss->Position(), {5, 0, 0}), 0.0f, 1e-5f);
    // Arm sits at local (1, 0, 0). The 90 degree turn about y takes +x to -z, giving (0, 0, -1),
    // and the root's (5, 0, 0) makes it (5, 0, -1).
    EXPECT_NEAR(Distance(boss->FindChild("Arm")->Position(), {5, 0, -1}), 0.0f, 1e-5f);
    auto* bossArmour = boss->GetComponent<Armour>();
    EXPECT_EQ(bossArmour->health, 99);
    EXPECT_EQ(bossArmour->label, "boss");
    EXPECT_EQ(bossArmour->hand.Get(), boss->FindChild("Arm/Hand"));
    EXPECT_FALSE(boss->FindChild("Arm/Hand")->GetComponent<Aim>()->IsEnabled());
    EXPECT_EQ(armour->label, "armour") << "one instance's override leaves the others";

    // Active flags, tag and layer overridden.
    EXPECT_FALSE(sleeper->ActiveSelf());
    EXPECT_EQ(sleeper->Tag(), "Untagged");
    EXPECT_EQ(sleeper->Layer(), 3);
    EXPECT_FALSE(sleeper->FindChild("Arm")->ActiveSelf());
    EXPECT_TRUE(robot->FindChild("Arm")->ActiveSelf());

    // Nothing came alive before the scene did; then the active instances did.
    Armour::created = 0;
    // Moves the scene out of read and into the engine, which brings its components to life. With
    // the counter zeroed just above, 2 stands for Robot and Boss; Sleeper is inactive, so its
    // armour gets no OnCreate.
    mEngine.SetActiveScene(std::move(read.Value()));
    EXPECT_EQ(Armour::created, 2);
}

// The hand's place, step by step: Arm and Hand add up to (1, -1, 0), scale 2 makes (2, -2, 0), the
// instance's position makes (2, -2, 2), the base's turn makes (2, -2, -2) and its position (7, -2,
// -2).
TEST_F(Prefab, InstancePlacedUnderAParentReportsTheFilesPlacement) {
    auto read = Read(R"([
      {"id": 1, "name": "Base", "position": [5, 0, 0], "rotation": [0, 90, 0]},
      {"id": 2, "prefab": "Robot", "parent": 1, "position": [0, 0, 2], "scale": [2, 2, 2]}
    ])");
    ASSERT_TRUE(read) << read.Error();
    Scene& scene = *read.Value();
    SceneObject* robot = scene.FindByFileId(2);
    ASSERT_NE(robot, nullptr);
    SceneObject* hand = robot->FindChild("Arm/Hand");
    ASSERT_NE(hand, nullptr);
    // The robot's +z 2 and the hand's (2, -2, 0) in the robot's doubled frame, turned onto the
    // base's +x and -z.
    EXPECT_NEAR(Distance(hand->Position(), {7, -2, -2}), 0.0f, 1e-5f);
    enginetest::ExpectWalked(*robot);
    enginetest::ExpectWalked(*hand);
    // Moving the base takes 5 off x for what hangs below it. The hand is three levels down, so a
    // world position kept from the first check would show up as wrong here.
    scene.FindByFileId(1)->SetLocalPosition({0, 0, 0});
    EXPECT_NEAR(Distance(hand->Position(), {2, -2, -2}), 0.0f, 1e-5f);
    enginetest::ExpectWalked(*hand);
}

// Shows the object form of a reference: "object" is an id in the level, "path" goes on from that
// object to a descendant, and "component" names the component type wanted there. Without a path
// the instance's root is meant.
TEST_F(Prefab, OuterReferencesReachIntoAnInstanceByPath) {
    auto read = Read(R"([
      {"id": 10, "prefab": "Robot"},
      {"id": 11, "name": "Turret", "components": [{"type": "PrefabAim", "fields": {
        "target": {"object": 10, "path": "Arm/Hand"},
        "armour": {"object": 10, "component": "PrefabArmour"}}}]},
      {"id": 12, "prefab": "Robot", "name": "Second",
       "overrides": [{"type": "PrefabArmour", "fields": {"hand": {"object": 11}}},
                     {"path": "Arm/Hand", "type": "PrefabAim",
                      "fields": {"target": {"object": 10, "path": "Arm"}}}]}
    ])");
    ASSERT_TRUE(read) << read.Error();
    Scene& scene = *read.Value();
    SceneObject* robot = scene.FindByFileId(10);
    SceneObject* second = scene.FindByFileId(12);
    Aim* turret = scene.FindByFileId(11)->GetComponent<Aim>();
    EXPECT_EQ(turret->target.Get(), robot->FindChild("Arm/Hand"));
    EXPECT_EQ(turret->armour.Get(), robot->GetComponent<Armour>());
    // The override replaces the prefab's inner reference with one that leaves the instance, here
    // to Turret.
    EXPECT_EQ(second->GetComponent<Armour>()->hand.Get(), scene.FindByFileId(11));
    // Points from one instance into another. Second has an Arm of its own, so the path must be
    // followed from object 10 and not from the instance that holds the reference.
    EXPECT_EQ(second->FindChild("Arm/Hand")->GetComponent<Aim>()->target.Get(),
              robot->FindChild("Arm"));
}

// Messages go from the outside in: level file, object with its prefab name, field, and then, if
// the trouble lies inside the prefab, that file's path with its own object and field.
TEST_F(Prefab, ErrorsNameTheOuterFileThePrefabAndTheField) {
    mDir.Write("prefabs/Broken.json", R"({"objects": [{"id": 1, "name": "Body",
      "components": [{"type": "PrefabArmour", "fields": {"health": "lots"}}]}]})");
    // Neither object has a parent, so the file has two roots.
    mDir.Write("prefabs/Twins.json", R"({"objects": [{"id": 1}, {"id": 2}]})");
    // Asks for itself. The expected text names Loop.json twice: once for the object that asks,
    // once where the repeat is noticed and reading ends.
    mDir.Write("prefabs/Loop.json", R"({"objects": [{"id": 1, "prefab": "Loop"}]})");
    mDir.Write("prefabs/Numbered.json", R"({"name": 12345, "objects": [{"id": 1}]})");
    struct Case {
        const char* objects;
        // Must be a std::string because one expected message contains a zero byte. Its literal has
        // the s suffix to keep the full length; conversion from a plain literal would stop at the
        // zero.
        std::string error;
    };
    const std::string broken = mDir.PathOf("prefabs/Broken.json");
    // Names that climb out, are absolute, end in a slash or hold a zero byte are refused as names,
    // with no open error as for Nowhere. The id 4611686018427387905 is 2^62 + 1: it fits a signed
    // 64-bit integer and is still too large here.
    const Case cases[] = {
        {R"([{"id": 5, "name": "A", "prefab": "Broken"}])",
         "level.json: object 5 \"A\" (prefab \"Broken\"), field \"prefab\": " + broken +
             ": object 1 \"Body\", field \"PrefabArmour.health\": expected an integer, got a "
             "text"},
        {R"([{"id": 5, "prefab": "Robot", "overrides": [{"type": "PrefabArmour",
              "fields": {"health": true}}]}])",
         "level.json: object 5 (prefab \"Robot\"), field \"overrides[0].PrefabArmour.health\": "
         "expected an integer, got a boolean"},
        {R"([{"id": 5, "prefab": "Robot", "overrides": [{"path": "Leg", "type": "PrefabAim"}]}])",
         "level.json: object 5 (prefab \"Robot\"), field \"overrides[0].path\": no object "
         "\"Leg\" in the instance"},
        {R"([{"id": 5, "prefab": "Robot", "overrides": [{"type": "PrefabAim"}]}])",
         "level.json: object 5 (prefab \"Robot\"), field \"overrides[0].type\": no "
         "\"PrefabAim\" component on \"Robot\" in the instance"},
        {R"([{"id": 5, "prefab": "Robot", "components": []}])",
         "level.json: object 5 (prefab \"Robot\"), field \"components\": a prefab instance takes "
         "its components from the prefab; change them through \"overrides\""},
        {R"([{"id": 5, "prefab": "Robot"}, {"id": 6, "components": [{"type": "PrefabAim",
              "fields": {"target": {"object": 5, "path": "Arm/Foot"}}}]}])",
         "level.json: object 6, field \"PrefabAim.target\": no object \"Arm/Foot\" below "
         "object 5 \"Robot\""},
        {R"([{"id": 5, "prefab": "Nowhere"}])",
         "level.json: object 5 (prefab \"Nowhere\"), field \"prefab\": prefab cannot open " +
             mDir.PathOf("prefabs/Nowhere.json") + ": No such file or directory"},
        {R"([{"id": 5, "prefab": "../scenes/Level"}])",
         "level.json: object 5 (prefab \"../scenes/Level\"), field \"prefab\": prefab name "
         "\"../scenes/Level\" is not a plain name under prefabs/"},
        {R"([{"id": 5, "prefab": "Robot\u0000.json"}])",
         "level.json: object 5 (prefab \"Robot\0.json\"), field \"prefab\": prefab name "
         "\"Robot\0.json\" is not a plain name under prefabs/"s},
        {R"([{"id": 4611686018427387905, "prefab": "Robot"}])",
         "level.json: object 4611686018427387905 (prefab \"Robot\"), field \"id\": id "
         "4611686018427387905 is too large"},
        {R"([{"id": 5, "prefab": "Twins"}])",
         "level.json: object 5 (prefab \"Twins\"), field \"prefab\": " +
             mDir.PathOf("prefabs/Twins.json") +
             ": field \"objects\": a prefab has exactly one root object, this one has 2"},
        {R"([{"id": 5, "prefab": "Numbered"}])",
         "level.json: object 5 (prefab \"Numbered\"), field \"prefab\": " +
             mDir.PathOf("prefabs/Numbered.json") +
             ": field \"name\": expected a name, got an integer"},
        {R"([{"id": 5, "prefab": "/etc/passwd"}])",
         "level.json: object 5 (prefab \"/etc/passwd\"), field \"prefab\": prefab name "
         "\"/etc/passwd\" is not a plain name under prefabs/"},
        {R"([{"id": 5, "prefab": "Robot/"}])",
         "level.json: object 5 (prefab \"Robot/\"), field \"prefab\": prefab name "
         "\"Robot/\" is not a plain name under prefabs/"},
        {R"([{"id": 5, "prefab": "Loop"}])",
         "level.json: object 5 (prefab \"Loop\"), field \"prefab\": " +
             mDir.PathOf("prefabs/Loop.json") + ": object 1 (prefab \"Loop\"), field \"prefab\": " +
             mDir.PathOf("prefabs/Loop.json") + ": prefab \"Loop\" contains itself"},
    };
    for (const Case& c : cases) {
        // Adds the case's JSON to a failure report, since all cases share the checks below.
        SCOPED_TRACE(c.objects);
        auto read = Read(c.objects);
        // Has to hold before Error() is asked for. It ends the whole test on failure, so later
        // cases then do not run.
        ASSERT_FALSE(read);
        EXPECT_EQ(read.Error(), c.error);
    }
    // A failed prefab does not poison a good one.
    EXPECT_TRUE(Read(R"([{"id": 5, "prefab": "Robot"}])"));
}

// Squad puts two Robot instances under an ordinary root, so reading it pulls in a second prefab
// file, and Leader's override becomes part of what each Squad copy starts with.
TEST_F(Prefab, PrefabsNestAndCopyAtRunTime) {
    mDir.Write("prefabs/Squad.json", R"({"objects": [
      {"id": 1, "name": "Squad"},
      {"id": 2, "prefab": "Robot", "name": "Leader", "parent": 1,
       "overrides": [{"type": "PrefabArmour", "fields": {"health": 50}}]},
      {"id": 3, "prefab": "Robot", "parent": 1, "position": [2, 0, 0]}
    ]})");
    Scene& scene = mEngine.ActiveScene();
    Armour::created = 0;
    SceneObject* squad = engine::InstantiatePrefab(scene, "Squad", {0, 0, 10}, Quat(1, 0, 0, 0));
    ASSERT_NE(squad, nullptr);
    // Two robots with one Armour each; a template brought to life as well would make it 4.
    EXPECT_EQ(Armour::created, 2) << "the copy came alive, the template did not";
    ASSERT_EQ(squad->Children().size(), 2u);
    EXPECT_EQ(squad->FindChild("Leader")->GetComponent<Armour>()->health, 50);
    // This robot has no name in Squad.json, so it goes by the prefab's own, and its health is the
    // 30 from Robot.json.
    Armour* plain = squad->FindChild("Robot")->GetComponent<Armour>();
    EXPECT_EQ(plain->health, 30);
    EXPECT_EQ(plain->hand.Get(), squad->FindChild("Robot/Arm/Hand"));
    // The squad stands at (0, 0, 10) and this robot at (2, 0, 0) below it.
    EXPECT_NEAR(Distance(squad->FindChild("Robot")->Position(), {2, 0, 10}), 0.0f, 1e-5f);

    // Every copy comes from the template read once.
    SceneObject* again = engine::InstantiatePrefab(scene, "Squad", {0, 0, 0}, Quat(1, 0, 0, 0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Prefabs::Get("Squad").Value(), Prefabs::Get("Squad").Value());
    EXPECT_NE(again->FindChild("Leader"), squad->FindChild("Leader"));

    // At run time failure shows as a null pointer plus a logged error, where reading a scene
    // returns the message in its Result.
    EXPECT_EQ(engine::InstantiatePrefab(scene, "Missing", {}, Quat(1, 0, 0, 0)), nullptr);
    // Compares the full list of errors, so the two successful copies above must have logged none.
    EXPECT_EQ(mLog.Texts(LogLevel::Error),
              std::vector<std::string>{"prefab cannot open " + mDir.PathOf("prefabs/Missing.json") +
                                       ": No such file or directory"});
}

// A post with two armour plates: one "health" sets both, "hand" reaches a scene object.
constexpr const char* kPost = R"({"name": "Post",
  "parameters": {
    "health": [{"type": "PrefabArmour", "field": "health"},
               {"type": "PrefabArmour", "index": 1, "field": "health"}],
    "hand": [{"path": "Top", "type": "PrefabArmour", "field": "hand"}]},
  "objects": [
    {"id": 1, "name": "Post", "components": [
      {"type": "PrefabArmour", "fields": {"health": 7, "label": "front"}},
      {"type": "PrefabArmour", "fields": {"health": 8, "label": "back"}}]},
    {"id": 2, "name": "Top", "parent": 1, "components": [{"type": "PrefabArmour"}]}
  ]})";

// A parameter is one name with a list of places it writes to. Here 40 goes to the first plate,
// whose target gives no index, and to index 1, replacing 7 and 8.
TEST_F(Prefab, ParametersFeedEveryFieldTheyNameAndUnsetOnesKeepThePrefabs) {
    mDir.Write("prefabs/Post.json", kPost);
    auto read = Read(R"([
      {"id": 1, "name": "Anchor"},
      {"id": 2, "prefab": "Post", "parameters": {"health": 40, "hand": 1}},
      {"id": 3, "prefab": "Post", "name": "Plain"}])");
    ASSERT_TRUE(read) << read.Error();
    Scene& scene = *read.Value();
    SceneObject* set = scene.FindIncludingInactive("Post");
    std::vector<int> health;
    // The unchecked cast holds only while every component on Post's root is an Armour; another
    // type added to kPost would make it undefined behaviour.
    for (const auto& c : set->Components()) health.push_back(static_cast<Armour&>(*c).health);
    EXPECT_EQ(health, (std::vector<int>{40, 40}));
    EXPECT_EQ(static_cast<Armour&>(*set->Components()[1]).label, "back") << "only what it names";
    // The value 1 is an id in the level, so it leads to Anchor, although Post.json has an object 1
    // too.
    EXPECT_EQ(set->FindChild("Top")->GetComponent<Armour>()->hand.Get(), scene.FindByFileId(1));

    SceneObject* plain = scene.FindIncludingInactive("Plain");
    EXPECT_EQ(static_cast<Armour&>(*plain->Components()[0]).health, 7);
    EXPECT_EQ(static_cast<Armour&>(*plain->Components()[1]).health, 8);
    // Top sets no hand in the prefab and Plain passes none, so the reference stays empty.
    EXPECT_EQ(plain->FindChild("Top")->GetComponent<Armour>()->hand.Get(), nullptr);
}

// Wrong values given by an instance are reported at the level's object. NoPlate, NoField and Odd
// are wrong in the prefab itself and fail even though their instances set no parameter.
TEST_F(Prefab, BadParametersNameTheFileTheObjectAndTheField) {
    mDir.Write("prefabs/Post.json", kPost);
    // The index counts from 0 and Bare has one Armour, so 1 asks for a second that is not there.
    mDir.Write("prefabs/NoPlate.json", R"({"parameters": {"health": [
      {"type": "PrefabArmour", "index": 1, "field": "health"}]},
      "objects": [{"id": 1, "name": "Bare", "components": [{"type": "PrefabArmour"}]}]})");
    mDir.Write("prefabs/NoField.json", R"({"parameters": {"size": [
      {"type": "PrefabArmour", "field": "size"}]},
      "objects": [{"id": 1, "components": [{"type": "PrefabArmour"}]}]})");
    mDir.Write("prefabs/Odd.json", R"({"parameters": {"health": [
      {"type": "PrefabArmour", "field": "health", "scale": 2}]},
      "objects": [{"id": 1, "components": [{"type": "PrefabArmour"}]}]})");
    const std::string file = mDir.PathOf("prefabs/");
    // The message for "helth" lists the known names sorted, hand before health, although Post.json
    // declares health first.
    const struct {
        const char* objects;
        std::string error;
    } cases[] = {
        {R"([{"id": 5, "prefab": "Post", "parameters": {"helth": 3}}])",
         "level.json: object 5 (prefab \"Post\"), field \"parameters.helth\": prefab \"Post\" "
         "has no such parameter (it has hand, health)"},
        {R"([{"id": 5, "prefab": "Post", "parameters": {"health": "lots"}}])",
         "level.json: object 5 (prefab \"Post\"), field \"parameters.health\": expected an "
         "integer, got a text"},
        {R"([{"id": 5, "prefab": "Post", "parameters": {"hand": 9}}])",
         "level.json: object 5 (prefab \"Post\"), field \"parameters.hand\": reference to "
         "missing object 9"},
        {R"([{"id": 5, "prefab": "Robot", "parameters": {"health": 3}}])",
         "level.json: object 5 (prefab \"Robot\"), field \"parameters.health\": prefab "
         "\"Robot\" has no such parameter"},
        {R"([{"id": 5, "components": [], "parameters": {}}])",
         "level.json: object 5, field \"parameters\": unknown field"},
        {R"([{"id": 5, "prefab": "NoPlate"}])",
         "level.json: object 5 (prefab \"NoPlate\"), field \"prefab\": " + file +
             "NoPlate.json: field \"parameters.health[0]\": no \"PrefabArmour\" component "
             "number 1 on \"Bare\""},
        {R"([{"id": 5, "prefab": "NoField"}])",
         "level.json: object 5 (prefab \"NoField\"), field \"prefab\": " + file +
             "NoField.json: field \"parameters.size[0]\": no field \"size\" in \"PrefabArmour\""},
        {R"([{"id": 5, "prefab": "Odd"}])",
         "level.json: object 5 (prefab \"Odd\"), field \"prefab\": " + file +
             "Odd.json: field \"parameters.health[0].scale\": unknown field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objects);
        auto read = Read(c.objects);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.Error(), c.error);
    }
}

}  // namespace
