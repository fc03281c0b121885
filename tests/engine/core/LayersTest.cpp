/*
 * Checks how layers get their names and how scene files use them. Names come from layers.json in
 * the content directory, and the fixture points that at the repository's own content for the first
 * tests. Scene text may give a layer or a mask by name or by number, and writing prefers names.
 * The last two tests feed in faulty scenes and faulty name files and compare the messages; a
 * faulty name file leaves a conventional set of names in force.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/data/Content.h"
#include "engine/data/SceneManager.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// The two fields start out differently, mask empty and ground full, so a field left out of the
// scene text can be told from one given as an empty list.
class MaskProbe : public Component {
public:
    LayerMask mask;
    LayerMask ground = kAllLayers;
};
const bool kRegistered = Registry::Component<MaskProbe>("MaskProbe")
                             .Field("mask", &MaskProbe::mask)
                             .Field("ground", &MaskProbe::ground);

// Goes three directories up from this source file to the root and then into content.
// lexically_normal folds the ".." parts as text, without looking at the disk. The path depends on
// __FILE__, so the sources must still be where they were compiled.
std::string RepositoryContent() {
    return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "content")
        .lexically_normal()
        .string();
}

// The constructor's body runs after the members are made, so the directory is set with the engine
// already there, and the destructor's body resets it before the engine goes.
class LayerNames : public ::testing::Test {
protected:
    LayerNames() { Content::SetDirectory(RepositoryContent()); }
    ~LayerNames() override { Content::SetDirectory(""); }

    Engine mEngine;
    CaptureSink mLog;
    ScopedLogSink mAttach{mLog};
};

TEST_F(LayerNames, TheContentNamesTheLayers) {
    const std::pair<int, const char*> named[] = {
        {0, "Default"},      {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"},
        {5, "UI"},           {8, "Detector"},      {9, "Player"},         {10, "Enemy"},
        {11, "EnemyHitBox"}, {12, "PlayerBullet"},
    };
    // Looked up in both directions, so a name and its number have to agree. Numbers missing from
    // the table, such as 3, have no name.
    for (const auto& [layer, name] : named) {
        EXPECT_EQ(Layers::NameToLayer(name), layer);
        EXPECT_EQ(Layers::LayerToName(layer), name);
    }
    EXPECT_EQ(Layers::NameToLayer("player"), -1);  // names are exact
    EXPECT_EQ(Layers::NameToLayer(""), -1);
    // An unnamed layer and a number past the last one, 31, both give an empty text and not an
    // error.
    EXPECT_EQ(Layers::LayerToName(3), "");
    EXPECT_EQ(Layers::LayerToName(32), "");
    EXPECT_EQ(LayerMask::Named({"Player", "Enemy"}), LayerMask::Of(9) | LayerMask::Of(10));
    // An unknown name adds nothing to the mask and is logged; the names that are known still
    // count.
    EXPECT_EQ(LayerMask::Named({"Player", "Nobody"}), LayerMask::Of(9));
    EXPECT_TRUE(mLog.Contains(LogLevel::Error, "no layer named \"Nobody\" in layers.json"));
    // The robot's bullets fly through the monsters' hit boxes.
    EXPECT_EQ(Layers::IgnoredCollisions(), (std::vector<std::pair<int, int>>{{12, 11}}));
}

TEST_F(LayerNames, SceneFilesWriteLayersAndMasksByName) {
    // A number in a mask field is a set of bits, not a layer: 1536 is 512 + 1024, layers 9 and 10,
    // and 8 is layer 3, not layer 8. In the object's own "layer" field a number is the layer
    // itself, as with 10.
    auto read = SceneManager::ReadSceneText(R"({"name": "S", "objects": [
        {"id": 1, "name": "Truck", "layer": "Player",
         "components": [{"type": "MaskProbe", "fields": {"mask": ["Enemy", "Detector"],
                                                         "ground": "Default"}}]},
        {"id": 2, "name": "Old", "layer": 10,
         "components": [{"type": "MaskProbe", "fields": {"mask": 1536, "ground": []}}]},
        {"id": 3, "name": "Odd",
         "components": [{"type": "MaskProbe", "fields": {"mask": 8}}]}]})",
                                            "masks.json");
    ASSERT_TRUE(read) << read.Error();
    // The scene belongs to the result, so this reference holds for as long as read does.
    Scene& scene = *read.Value();
    SceneObject* truck = scene.FindIncludingInactive("Truck");
    SceneObject* old = scene.FindIncludingInactive("Old");
    ASSERT_TRUE(truck && old);
    EXPECT_EQ(truck->Layer(), 9);
    EXPECT_EQ(old->Layer(), 10);
    const MaskProbe& named = *truck->GetComponent<MaskProbe>();
    // Bits 8 and 10, whatever order the list names them in.
    EXPECT_EQ(named.mask, LayerMask::Of(8) | LayerMask::Of(10));
    EXPECT_EQ(named.ground, LayerMask::Of(0));
    const MaskProbe& numbered = *old->GetComponent<MaskProbe>();
    EXPECT_EQ(numbered.mask, LayerMask::Of(9) | LayerMask::Of(10));
    EXPECT_EQ(numbered.ground, LayerMask());
    // The text gives no ground for this object, so the member's own default stays.
    EXPECT_EQ(scene.FindIncludingInactive("Odd")->GetComponent<MaskProbe>()->ground, kAllLayers);

    // Written back by name where every layer has one, as bits where one has not.
    const Json written = Json::parse(SceneManager::WriteSceneText(scene));
    const Json& objects = written["objects"];
    // Read as Enemy, Detector and written as Detector, Enemy: names go out in order of layer
    // number, 8 before 10.
    EXPECT_EQ(objects[0]["components"][0]["fields"]["mask"], Json({"Detector", "Enemy"}));
    EXPECT_EQ(objects[1]["components"][0]["fields"]["mask"], Json({"Player", "Enemy"}));
    EXPECT_EQ(objects[1]["components"][0]["fields"]["ground"], Json::array());
    EXPECT_EQ(objects[2]["components"][0]["fields"]["mask"], 8);  // layer 3 has no name
    // The written text must read back and write out the same again, or saving a scene repeatedly
    // would keep changing it.
    auto again = SceneManager::ReadSceneText(written.dump(), "again.json");
    ASSERT_TRUE(again) << again.Error();
    EXPECT_EQ(SceneManager::WriteSceneText(*again.Value()), SceneManager::WriteSceneText(scene));
}

// Each case puts one faulty piece into an otherwise valid object with id 1 and name "A", so the
// start of the message is the same and the field part changes.
TEST_F(LayerNames, AnUnknownLayerNameIsAnErrorNamingFileObjectAndField) {
    struct Case {
        const char* object;
        const char* message;
    };
    // The field part follows the fault inwards: the component, its field, then the index in a
    // list, so "mask[1]" is the second name. A whole mask may be an integer, but an item of a list
    // may not, which is why [9] is refused.
    const Case cases[] = {
        {R"("layer": "Ghosts")",
         R"(bad.json: object 1 "A", field "layer": unknown layer "Ghosts" (layers.json names the layers))"},
        {R"("layer": 1.5)",
         R"(bad.json: object 1 "A", field "layer": expected a layer name or number, got a number)"},
        {R"("components": [{"type": "MaskProbe", "fields": {"mask": "Ghosts"}}])",
         R"(bad.json: object 1 "A", field "MaskProbe.mask": unknown layer "Ghosts" (layers.json names the layers))"},
        {R"("components": [{"type": "MaskProbe", "fields": {"mask": ["Player", "ghosts"]}}])",
         R"(bad.json: object 1 "A", field "MaskProbe.mask[1]": unknown layer "ghosts" (layers.json names the layers))"},
        {R"("components": [{"type": "MaskProbe", "fields": {"mask": [9]}}])",
         R"(bad.json: object 1 "A", field "MaskProbe.mask[0]": expected a layer name, got an integer)"},
        {R"("components": [{"type": "MaskProbe", "fields": {"mask": -1}}])",
         R"(bad.json: object 1 "A", field "MaskProbe.mask": integer -1 is out of range)"},
        {R"("components": [{"type": "MaskProbe", "fields": {"mask": true}}])",
         R"(bad.json: object 1 "A", field "MaskProbe.mask": expected a layer name, a list of names or an integer mask, got a boolean)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        const std::string text =
            std::string(R"({"name": "S", "objects": [{"id": 1, "name": "A", )") + c.object + "}]}";
        auto read = SceneManager::ReadSceneText(text, "bad.json");
        ASSERT_FALSE(read);
        EXPECT_EQ(read.Error(), c.message);
    }
}

// The expected message is a prefix, since malformed JSON is followed by the parser's own words.
TEST_F(LayerNames, ABrokenNamesFileIsReportedAndTheConventionalNamesHold) {
    struct Case {
        std::string text;
        const char* message;  // after "<path>: "
    };
    // A repeated name is reported at its second layer, 9, pointing back to 0. A name such as "12"
    // is refused because it could be taken for a number. A pair of one layer with itself is valid,
    // so in the case with two pairs the error is at index 1.
    const Case cases[] = {
        {R"({"layers": {"0": "Default", "9": "Default"}})",
         "layers.9: layer 0 is \"Default\" already"},
        {R"({"layers": {"32": "Far"}})", "layers.32: layers are numbered 0 to 31"},
        {R"({"layers": {"x": "Far"}})", "layers.x: layers are numbered 0 to 31"},
        {R"({"layers": {"3": "12"}})",
         "layers.3: a layer name is a non-empty text that is not a number"},
        {R"({"layers": {"3": 4}})", "layers.3: expected a name, got an integer"},
        {R"({"layers": [], "more": 1})", R"(expected {"layers": {"0": "Default", ...}})"},
        {R"({"layers": {"3": "A"}, "ignoreCollisions": {}})",
         "ignoreCollisions: expected a list of pairs of layer names, got an object"},
        {R"({"layers": {"3": "A"}, "ignoreCollisions": [["A", "A"], ["A"]]})",
         "ignoreCollisions[1]: expected a pair of layer names"},
        {R"({"layers": {"3": "A"}, "ignoreCollisions": [["A", 3]]})",
         "ignoreCollisions[0][1]: expected a layer name, got an integer"},
        {R"({"layers": {"3": "A"}, "ignoreCollisions": [["Player", "A"]]})",
         "ignoreCollisions[0][0]: no layer named \"Player\" in this file"},
        {"{not json", "line 1: malformed JSON: "},
        {std::string(100, '[') + std::string(100, ']'),
         "line 1: JSON nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new directory for each case, so the names are read from this case's file and not kept
        // from the one before.
        TempDir dir;
        const std::string path = dir.Write("layers.json", c.text);
        Content::SetDirectory(dir.Path());
        mLog.Clear();
        // Water is in none of these files, so finding it at 4 shows the conventional names at
        // work. Player is in the repository's file but not among those, so -1 shows that nothing
        // is left from the earlier content.
        EXPECT_EQ(Layers::NameToLayer("Water"), 4);
        EXPECT_EQ(Layers::NameToLayer("Player"), -1);
        // Two lookups were made, yet the broken file is reported once.
        ASSERT_EQ(mLog.Texts(LogLevel::Error).size(), 1u);
        // rfind with position 0 can match at the very start alone, so this tests that the line
        // begins with the path and the message.
        EXPECT_EQ(mLog.Texts(LogLevel::Error)[0].rfind(path + ": " + c.message, 0), 0u)
            << mLog.Texts(LogLevel::Error)[0];
    }
    // Without a file the conventional names hold, quietly.
    TempDir empty;
    Content::SetDirectory(empty.Path());
    mLog.Clear();
    EXPECT_EQ(Layers::NameToLayer("Ignore Raycast"), 2);
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
}

}  // namespace
