/*
 * Checks that a scene written as JSON text and read back is the same scene, and that bad text is
 * refused with one exact message. The component and record types are registered while the program
 * starts, so their JSON names are known before a test runs. MakeRichScene builds the sample for
 * the writing, copying, activation and disk tests; the others feed in hand-written JSON or call a
 * FieldCodec directly. A scene that has been read stays dormant until the engine takes it, which
 * the class-wide counter FileProbe::created makes visible.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/data/SceneManager.h"
#include "engine/data/SceneSerializer.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

enum class Mood { Calm, Angry };

struct Loot {
    std::string item;
    int amount = 0;
};

// The defaults differ from the values MakeRichScene sets, so a field lost in a round trip shows up
// as a wrong value.
class FileProbe : public Component {
public:
    int count = 1;
    float speed = 2.5f;
    bool armed = false;
    std::string label = "probe";
    Vec3 offset{0, 1, 0};
    Mood mood = Mood::Calm;
    std::vector<int> steps;
    std::vector<Loot> loot;
    Ref<SceneObject> buddy;
    // Shared by all instances and not cleared between tests, so a test that checks it must set it
    // to 0 first.
    static inline int created = 0;
    void OnCreate() override { ++created; }
};

class FileLink : public Component {
public:
    Ref<FileProbe> probe;
    std::vector<Ref<SceneObject>> others;
};

// Evaluated for its side effects. The && chain runs left to right, so Mood and Loot are registered
// before FileProbe, whose fields use them, and a step that converts to false skips the rest.
const bool kRegistered =
    Registry::Enum<Mood>({{"Calm", Mood::Calm}, {"Angry", Mood::Angry}}) &&
    Registry::Record<Loot>("FileLoot").Field("item", &Loot::item).Field("amount", &Loot::amount) &&
    Registry::Component<FileProbe>("FileProbe")
        .Field("count", &FileProbe::count)
        .Field("speed", &FileProbe::speed)
        .Field("armed", &FileProbe::armed)
        .Field("label", &FileProbe::label)
        .Field("offset", &FileProbe::offset)
        .Field("mood", &FileProbe::mood)
        .Field("steps", &FileProbe::steps)
        .Field("loot", &FileProbe::loot)
        .Field("buddy", &FileProbe::buddy) &&
    Registry::Component<FileLink>("FileLink")
        .Field("probe", &FileLink::probe)
        .Field("others", &FileLink::others);

// References a component relies on, at every depth a field can hold them.
struct NeedSlot {
    Ref<SceneObject> target;
    Ref<SceneObject> spare;  // may stay empty
};

class NeedsRefs : public Component {
public:
    Ref<SceneObject> panel;
    Ref<FileProbe> probe;
    std::vector<Ref<SceneObject>> loops;
    NeedSlot slot;
    std::vector<NeedSlot> slots;
    Ref<SceneObject> optional;
};

// Required() marks the field named just before it. On loops it covers the entries, not the list,
// so an empty list passes. slot and slots need no mark of their own: the one on NeedSlot's target
// reaches through them, as in "slots[1].target".
const bool kNeedsRegistered = Registry::Record<NeedSlot>("NeedSlot")
                                  .Field("target", &NeedSlot::target)
                                  .Required()
                                  .Field("spare", &NeedSlot::spare) &&
                              Registry::Component<NeedsRefs>("NeedsRefs")
                                  .Field("panel", &NeedsRefs::panel)
                                  .Required()
                                  .Field("probe", &NeedsRefs::probe)
                                  .Required()
                                  .Field("loops", &NeedsRefs::loops)
                                  .Required()
                                  .Field("slot", &NeedsRefs::slot)
                                  .Field("slots", &NeedsRefs::slots)
                                  .Field("optional", &NeedsRefs::optional);

// mAttach is declared after mLog because it is built from it. Members are destroyed in reverse
// order, so the attachment ends while the sink still exists.
class SceneFile : public ::testing::Test {
protected:
    Engine mEngine;
    CaptureSink mLog;
    ScopedLogSink mAttach{mLog};
};

// A scene with every kind of member and field, built in code.
std::unique_ptr<Scene> MakeRichScene() {
    auto scene = std::make_unique<Scene>("Rich");
    SceneObject& root = scene->CreateObject("Root");
    root.SetTag("GameController");
    root.SetLayer(8);
    root.SetLocalPosition({1, 2, 3});
    root.SetLocalEulerAngles({0, 90, 0});
    root.SetLocalScale({2, 2, 2});
    SceneObject& child = scene->CreateObject("Child", &root);
    child.SetLocalPosition({0, 0, 4});
    child.SetActive(false);
    SceneObject& other = scene->CreateObject("Other");
    auto& probe = child.AddComponent<FileProbe>();
    probe.count = 42;
    probe.speed = 0.1f;
    probe.armed = true;
    // The quotes need escaping in JSON and the accented letters take more than one byte in UTF-8,
    // so a writer that mishandles either changes the label.
    probe.label = "with \"quotes\" and ünïcode";
    probe.offset = {-1, 0.5f, 7};
    probe.mood = Mood::Angry;
    probe.steps = {3, 1, 2};
    probe.loot = {{"coin", 5}, {"gem", 1}};
    // Child and Other refer to each other, so whichever is read first names something not yet
    // read. References can be resolved only once the objects exist.
    probe.buddy = &other;
    auto& link = other.AddComponent<FileLink>();
    link.probe = &probe;
    // The empty entry sits in the middle: dropping it would move Child from index 2 to 1.
    link.others = {&root, nullptr, &child};
    link.SetEnabled(false);
    return scene;
}

// Equal texts alone would not reveal a field that writer and reader both ignore, so values set in
// MakeRichScene are checked directly as well.
TEST_F(SceneFile, WritingAndReadingBackGivesTheSameScene) {
    auto original = MakeRichScene();
    const std::string text = SceneManager::WriteSceneText(*original);
    auto read = SceneManager::ReadSceneText(text, "rich.json");
    ASSERT_TRUE(read) << read.Error();
    Scene& scene = *read.Value();
    EXPECT_EQ(SceneManager::WriteSceneText(scene), text);

    EXPECT_EQ(scene.Name(), "Rich");
    EXPECT_EQ(scene.Path(), "rich.json");
    SceneObject* root = scene.FindIncludingInactive("Root");
    SceneObject* child = scene.FindIncludingInactive("Child");
    SceneObject* other = scene.FindIncludingInactive("Other");
    ASSERT_TRUE(root && child && other);
    EXPECT_EQ(root->Tag(), "GameController");
    EXPECT_EQ(root->Layer(), 8);
    EXPECT_EQ(child->Parent(), root);
    EXPECT_FALSE(child->ActiveSelf());
    // Child's local (0, 0, 4) is doubled by Root's scale to (0, 0, 8), turned 90 degrees about y
    // to (8, 0, 0) and moved by Root's position to x = 9. The turn involves rounding, hence the
    // tolerance.
    EXPECT_NEAR(child->Position().x, 9.0f, 1e-4f) << "scaled, rotated and moved by the parent";
    auto* probe = child->GetComponent<FileProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->count, 42);
    EXPECT_FLOAT_EQ(probe->speed, 0.1f);
    EXPECT_EQ(probe->label, "with \"quotes\" and ünïcode");
    EXPECT_EQ(probe->mood, Mood::Angry);
    EXPECT_EQ(probe->steps, (std::vector<int>{3, 1, 2}));
    ASSERT_EQ(probe->loot.size(), 2u);
    EXPECT_EQ(probe->loot[1].item, "gem");
    EXPECT_EQ(probe->buddy.Get(), other);
    auto* link = other->GetComponent<FileLink>();
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->IsEnabled());
    EXPECT_EQ(link->probe.Get(), probe);
    ASSERT_EQ(link->others.size(), 3u);
    EXPECT_EQ(link->others[0].Get(), root);
    EXPECT_EQ(link->others[1].Get(), nullptr);
    EXPECT_EQ(link->others[2].Get(), child);
    // Names are unique in this scene, which lets them pair each object with its original.
    for (SceneObject* o : {root, child, other})
        EXPECT_EQ(o->FileId(), original->FindIncludingInactive(o->Name())->FileId());
}

// A copy is made without JSON; it must hold exactly what writing and reading back gives.
TEST_F(SceneFile, CopyHoldsWhatAWrittenAndReadCopyWould) {
    auto original = MakeRichScene();
    SceneObject& holder = original->CreateObject("Holder");
    // Instantiate takes a single object, so Root and Other go under one holder to be copied
    // together with the references between them.
    for (SceneObject* root : original->RootObjects())
        if (root != &holder) root->SetParent(&holder, false);

    // The scene name is part of the written text, so both copies need the same one for the
    // comparison below.
    Scene direct("Copy"), viaJson("Copy");
    ASSERT_NE(direct.Instantiate(holder), nullptr);
    auto read = engine::SceneSerializer::ReadObjects(
        viaJson, engine::SceneSerializer::WriteObjects(*original, {&holder}, nullptr), "copy",
        nullptr, false);
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(SceneManager::WriteSceneText(direct), SceneManager::WriteSceneText(viaJson));
    auto* link = direct.FindIncludingInactive("Other")->GetComponent<FileLink>();
    // The copied link must lead to the probe inside the copy. A pointer kept from the original
    // would still reach a live FileProbe, so a null check would not notice.
    EXPECT_EQ(link->probe.Get(), direct.FindIncludingInactive("Child")->GetComponent<FileProbe>());
}

TEST_F(SceneFile, ReadSceneComesAliveOnlyWhenActivated) {
    const std::string text = SceneManager::WriteSceneText(*MakeRichScene());
    // Cleared after the sample is built and written, so only the scene read below is counted.
    FileProbe::created = 0;
    auto read = SceneManager::ReadSceneText(text, "rich.json");
    ASSERT_TRUE(read);
    SceneObject* child = read.Value()->FindIncludingInactive("Child");
    // Child was saved inactive and holds the only FileProbe. Switching it on must not run OnCreate
    // yet; when SetActiveScene takes the scene, the count goes from 0 to 1.
    child->SetActive(true);
    EXPECT_EQ(FileProbe::created, 0) << "activation is held until the engine takes the scene";
    mEngine.SetActiveScene(std::move(read.Value()));
    EXPECT_EQ(FileProbe::created, 1);
}

TEST_F(SceneFile, FilesOnDiskReadTheSame) {
    TempDir dir;
    const std::string path =
        dir.Write("scenes/Rich.json", SceneManager::WriteSceneText(*MakeRichScene()));
    auto read = SceneManager::ReadSceneFile(path);
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(read.Value()->Path(), path);
    EXPECT_EQ(read.Value()->Objects().size(), 3u);

    // A file that cannot be opened gives a failed result whose message holds the path and the
    // system's reason.
    auto missing = SceneManager::ReadSceneFile(dir.PathOf("scenes/None.json"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Error(), "scene cannot open " + dir.PathOf("scenes/None.json") +
                                   ": No such file or directory");
}

// Found by the fuzz target: a file's rotations, once written, must read back bit for bit, and
// large quaternion components must not overflow into a zero rotation.
TEST_F(SceneFile, RotationsSettleAfterOneRead) {
    // Three numbers are Euler angles, four a quaternion. The third case has a component of about
    // 1.9e19, whose square, about 3.7e38, exceeds the largest float, about 3.4e38: a length
    // computed in float would be infinite, and dividing by it would give zero. [1, 2, 3, 4] is not
    // of unit length and has to be normalised.
    const char* rotations[] = {"[0, 90, 0]", "[33, -71, 400]", "[0, 0, 0, 19223372036854775807]",
                               "[1, 2, 3, 4]", "[0.5, 0.5, 0.5, 0.5]"};
    for (const char* rotation : rotations) {
        SCOPED_TRACE(rotation);
        const std::string text =
            std::string(R"({"name": "R", "objects": [{"id": 1, "rotation": )") + rotation + "}]}";
        auto first = SceneManager::ReadSceneText(text, "r.json");
        ASSERT_TRUE(first) << first.Error();
        // Only the first read may change the numbers. After that, writing and reading must
        // reproduce the same text, or a scene would drift a little with every save.
        const std::string written = SceneManager::WriteSceneText(*first.Value());
        auto second = SceneManager::ReadSceneText(written, "r.json");
        ASSERT_TRUE(second) << second.Error();
        EXPECT_EQ(SceneManager::WriteSceneText(*second.Value()), written);
        const Quat q = second.Value()->Objects()[0]->LocalRotation();
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
    }
}

TEST_F(SceneFile, EnumerationsReadByNameOrByRegisteredNumber) {
    FileProbe probe;
    ReadContext ctx;
    // Angry has the number 1 because Calm, listed first, is 0. It is read first since probe starts
    // as Calm: reading "Calm" first would pass even if nothing were stored.
    ASSERT_TRUE(FieldCodec<Mood>::Read(probe.mood, Json(1), ctx));
    EXPECT_EQ(probe.mood, Mood::Angry);
    ASSERT_TRUE(FieldCodec<Mood>::Read(probe.mood, Json("Calm"), ctx));
    EXPECT_EQ(probe.mood, Mood::Calm);
}

TEST_F(SceneFile, RecordThatFailsToReadIsLeftAsItWas) {
    Loot loot{"coin", 5};
    ReadContext ctx;
    // Only the amount is bad. A codec that stored fields as it went could leave "gem" beside the
    // old 5, so both fields are checked.
    EXPECT_FALSE(
        FieldCodec<Loot>::Read(loot, Json::parse(R"({"item": "gem", "amount": "x"})"), ctx));
    EXPECT_EQ(loot.item, "coin");
    EXPECT_EQ(loot.amount, 5);
}

TEST_F(SceneFile, NameDefaultsToTheFileName) {
    // Without a "name" member, the directory and the extension are cut from the path and the rest
    // is the name. An empty object list is valid.
    auto read = SceneManager::ReadSceneText(R"({"objects": []})", "dir/Level 2.json");
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(read.Value()->Name(), "Level 2");
}

TEST_F(SceneFile, EachKindOfBadFileFailsWithOneMessage) {
    struct Case {
        const char* what;
        const char* text;
        std::string message;
    };
    const Case cases[] = {
        {"unknown component type",
         R"({"name": "S", "objects": [{"id": 1, "name": "A", "components": [{"type": "Nope"}]}]})",
         R"(bad.json: object 1 "A", field "components[0]": unknown component type "Nope")"},
        {"unknown field",
         R"({"name": "S", "objects": [{"id": 1, "name": "A",
             "components": [{"type": "FileProbe", "fields": {"cuont": 3}}]}]})",
         R"(bad.json: object 1 "A", field "FileProbe.cuont": unknown field)"},
        {"wrong value type",
         R"({"name": "S", "objects": [{"id": 1, "name": "A",
             "components": [{"type": "FileProbe", "fields": {"count": "three"}}]}]})",
         R"(bad.json: object 1 "A", field "FileProbe.count": expected an integer, got a text)"},
        {"wrong value type inside a list",
         R"({"name": "S", "objects": [{"id": 1, "name": "A",
             "components": [{"type": "FileProbe", "fields": {"loot": [{"item": "x"}, {"amount": 1.5}]}}]}]})",
         R"(bad.json: object 1 "A", field "FileProbe.loot[1].amount": expected an integer, got a number)"},
        {"integer out of range",
         R"({"name": "S", "objects": [{"id": 1, "name": "A",
             "components": [{"type": "FileProbe", "fields": {"count": 4294967296}}]}]})",
         R"(bad.json: object 1 "A", field "FileProbe.count": integer 4294967296 is out of range)"},
        {"enumeration number that names no value",
         R"({"name": "S", "objects": [{"id": 1, "name": "A",
             "components": [{"type": "FileProbe", "fields": {"mood": 7}}]}]})",
         R"(bad.json: object 1 "A", field "FileProbe.mood": unknown value 7)"},
        {"reference to a missing object",
         R"({"name": "S", "objects": [{"id": 1, "name": "A",
             "components": [{"type": "FileProbe", "fields": {"buddy": 9}}]}]})",
         R"(bad.json: object 1 "A", field "FileProbe.buddy": reference to missing object 9)"},
        {"reference to a missing component",
         R"({"name": "S", "objects": [{"id": 1, "name": "A"}, {"id": 2, "name": "B",
             "components": [{"type": "FileLink", "fields": {"probe": {"object": 1, "component": "FileProbe"}}}]}]})",
         R"(bad.json: object 2 "B", field "FileLink.probe": reference to missing component "FileProbe" on object 1)"},
        {"number too large for a float",
         R"({"name": "S", "objects": [{"id": 1, "name": "A",
             "components": [{"type": "FileProbe", "fields": {"speed": 1e39}}]}]})",
         R"(bad.json: object 1 "A", field "FileProbe.speed": number 1e+39 is outside the range of a float)"},
        {"vector number too large for a float",
         R"({"name": "S", "objects": [{"id": 1, "name": "A", "position": [0, -1e300, 0]}]})",
         R"(bad.json: object 1 "A", field "position": number -1e+300 at 1 is outside the range of a float)"},
        {"rotation of zero length",
         R"({"name": "S", "objects": [{"id": 1, "name": "A", "rotation": [0, 0, 0, 0]}]})",
         R"(bad.json: object 1 "A", field "rotation": a rotation needs a quaternion of non-zero length)"},
        // Under the sanitizers this once read freed children while cleaning up.
        {"error after the hierarchy is built",
         R"({"name": "S", "objects": [{"id": 1, "name": "P"}, {"id": 2, "name": "C", "parent": 1},
             {"id": 3, "name": "G", "parent": 2, "components": [{"type": "Nope"}]}]})",
         R"(bad.json: object 3 "G", field "components[0]": unknown component type "Nope")"},
        {"parent that is missing",
         R"({"name": "S", "objects": [{"id": 1, "name": "A", "parent": 5}]})",
         R"(bad.json: object 1 "A", field "parent": reference to missing object 5)"},
        {"unknown object member",
         R"({"name": "S", "objects": [{"id": 1, "name": "A", "colour": 1}]})",
         R"(bad.json: object 1 "A", field "colour": unknown field)"},
        {"unknown scene member", R"({"name": "S", "objects": [], "extra": true})",
         R"(bad.json: field "extra": unknown field)"},
        {"scene name of the wrong type", R"({"name": 4, "objects": []})",
         R"(bad.json: field "name": expected a text, got an integer)"},
        {"no objects", R"({"name": "S"})", R"(bad.json: field "objects": missing)"},
        {"not an object", R"([1, 2])",
         R"(bad.json: expected {"name": ..., "objects": [...]}, got a list)"},
        {"malformed JSON",
         "{\n  \"name\": \"S\",\n  \"objects\": [\n    {\"id\": 1 \"name\": \"A\"}\n  ]\n}\n",
         "bad.json: line 4: malformed JSON: syntax error while parsing object - unexpected string "
         "literal; expected '}'"},
        {"malformed JSON at the end", "{\n  \"name\": \"S\",\n  \"objects\": [\n",
         "bad.json: line 4: malformed JSON: syntax error while parsing value - unexpected end of "
         "input; expected '[', '{', or a literal"},
        {"empty file", "",
         "bad.json: line 1: malformed JSON: syntax error while parsing value - unexpected end of "
         "input; expected '[', '{', or a literal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileProbe::created = 0;
        auto read = SceneManager::ReadSceneText(c.text, "bad.json");
        ASSERT_FALSE(read);
        EXPECT_EQ(read.Error(), c.message);
        // Some cases fail after objects have been built, as the hierarchy one does; even then no
        // OnCreate may run.
        EXPECT_EQ(FileProbe::created, 0);
    }
}

// Empty required references are one error line each, naming the file, the object, the component
// and the field; the scene loads all the same. Filled ones and unmarked ones say nothing.
TEST_F(SceneFile, EmptyRequiredReferencesAreReportedAtLoad) {
    // Holder leaves five required references empty: panel, loops[1] and slots[1].target are null,
    // while probe and slot.target are absent, which counts the same. Filled has an empty loops and
    // no slots, spare or optional, none of which is an error. Probe's missing buddy is not marked
    // either.
    const std::string text = R"({"name": "Needs", "objects": [
        {"id": 1, "name": "Holder", "components": [{"type": "NeedsRefs", "fields": {
            "panel": null, "loops": [2, null], "slot": {"spare": 2},
            "slots": [{"target": 2}, {"target": null}]}}]},
        {"id": 2, "name": "Filled", "components": [{"type": "NeedsRefs", "fields": {
            "panel": 2, "probe": {"object": 3, "component": "FileProbe"}, "loops": [],
            "slot": {"target": 2}}}]},
        {"id": 3, "name": "Probe", "components": [{"type": "FileProbe"}]}]})";
    auto scene = SceneManager::ReadSceneText(text, "needs.json");
    ASSERT_TRUE(scene.Ok()) << scene.Error();
    const std::string at = "needs.json: object 1 \"Holder\", component \"NeedsRefs\", field ";
    EXPECT_EQ(mLog.Texts(LogLevel::Error),
              (std::vector<std::string>{at + "\"panel\": required reference is empty",
                                        at + "\"probe\": required reference is empty",
                                        at + "\"loops[1]\": required reference is empty",
                                        at + "\"slot.target\": required reference is empty",
                                        at + "\"slots[1].target\": required reference is empty"}));
    EXPECT_EQ(scene.Value()->RootObjects().size(), 3u);
}

}  // namespace
