// A scene read from its own file and the part files it lists: each part's ids are its own,
// objects reach across files by path, and parts add entries to lists in other files.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/data/Content.h"
#include "engine/data/SceneManager.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// The start is registered as required, so a stage appended without one is reported when the scene
// is read.
struct Stage {
    std::string title;
    Ref<SceneObject> start;
};

class Director : public Component {
public:
    std::vector<Stage> stages;
    std::vector<Ref<SceneObject>> marks;
    Ref<SceneObject> first;
    int count = 0;
};

class Pointer : public Component {
public:
    Ref<SceneObject> to;
    Ref<Director> director;
};

// The JSON uses these registered names, such as "PartDirector", and not the C++ class names.
// Required() applies to start alone, so an empty entry in marks or an empty first is no error.
const bool kRegistered = Registry::Record<Stage>("PartStage")
                             .Field("title", &Stage::title)
                             .Field("start", &Stage::start)
                             .Required() &&
                         Registry::Component<Director>("PartDirector")
                             .Field("stages", &Director::stages)
                             .Field("marks", &Director::marks)
                             .Field("first", &Director::first)
                             .Field("count", &Director::count) &&
                         Registry::Component<Pointer>("PartPointer")
                             .Field("to", &Pointer::to)
                             .Field("director", &Pointer::director);

// A stage file: a root with a start point, a pointer at its own start by id and at the
// director by path, and its record appended to the director's list.
std::string StageFile(const std::string& name, const std::string& extra = "") {
    // StageFile("North") gives the objects North (1), Start (2) and Pointer (3). Its entry for
    // stages refers to the start by the path "North/Start", the one for marks by the id 2, so both
    // forms are tried on the same object. extra is pasted in straight after object 3 and must
    // therefore begin with a comma.
    return R"({"objects": [
      {"id": 1, "name": ")" +
           name + R"("},
      {"id": 2, "name": "Start", "parent": 1},
      {"id": 3, "name": "Pointer", "parent": 1, "components": [{"type": "PartPointer",
        "fields": {"to": 2, "director": {"path": "Director", "component": "PartDirector"}}}]})" +
           extra + R"(],
      "append": [
        {"path": "Director", "type": "PartDirector", "field": "stages",
         "value": {"title": ")" +
           name + R"(", "start": {"path": ")" + name + R"(/Start"}}},
        {"path": "Director", "type": "PartDirector", "field": "marks", "value": 2}]})";
}

class SceneParts : public ::testing::Test {
protected:
    SceneParts() {
        mDir.Write("build.json", R"({"scenes": []})");
        mDir.Write("stages/North.json", StageFile("North"));
        mDir.Write("stages/South.json", StageFile("South"));
        Content::SetDirectory(mDir.Path());
    }
    // The destructor's body runs before the members are destroyed, so Content is turned away from
    // mDir's path while mDir still exists.
    ~SceneParts() override { Content::SetDirectory(""); }
    Result<std::unique_ptr<Scene>> Read(const std::string& parts,
                                        const std::string& first = "null") {
        // Both arguments are pasted in as JSON: parts is a list of content names, first the value
        // of Director's field of that name. Director has the id 1, which each stage root also has,
        // so the ids clash unless they are kept apart by file.
        return SceneManager::ReadSceneText(R"({"name": "Game", "parts": )" + parts +
                                               R"(, "objects": [
              {"id": 1, "name": "Director", "components": [{"type": "PartDirector",
               "fields": {"count": 2, "first": )" +
                                               first + R"(}}]}]})",
                                           "game.json");
    }

    TempDir mDir;
    Engine mEngine;
    CaptureSink mLog;
    ScopedLogSink mAttach{mLog};
};

TEST_F(SceneParts, PartsFollowTheSceneWithTheirOwnIdsAndReachAcrossByPath) {
    auto read = Read(R"(["stages/North", "stages/South"])", R"({"path": "South/Start"})");
    ASSERT_TRUE(read) << read.Error();
    Scene& scene = *read.Value();
    std::vector<std::string> order;
    for (const SceneObject* o : scene.Objects()) order.push_back(o->Name());
    // The scene's own object comes first, then the parts in the order listed, each in its file's
    // order: 1 + 3 + 3 objects.
    EXPECT_EQ(order, (std::vector<std::string>{"Director", "North", "Start", "Pointer", "South",
                                               "Start", "Pointer"}));

    SceneObject* director = scene.FindByFileId(1);
    ASSERT_EQ(director->Name(), "Director") << "the scene's own file keeps its ids";
    const Director& d = *director->GetComponent<Director>();
    // Start and Pointer exist once under each stage, so a search by name alone could return the
    // wrong one. Going through the root makes the choice clear; the root must exist.
    auto at = [&](const std::string& root, const char* child) {
        return scene.FindIncludingInactive(root)->FindChild(child);
    };
    SceneObject* north = at("North", "Start");
    SceneObject* south = at("South", "Start");
    // The main file refers to an object in the last part, so paths can be resolved only after the
    // parts have been read.
    EXPECT_EQ(d.first.Get(), south);
    ASSERT_EQ(d.stages.size(), 2u) << "entries follow the order of the parts";
    EXPECT_EQ(d.stages[0].title, "North");
    EXPECT_EQ(d.stages[0].start.Get(), north);
    EXPECT_EQ(d.stages[1].start.Get(), south);
    // Both entries hold the value 2, yet they lead to different objects, because each id is looked
    // up in the part that wrote it.
    ASSERT_EQ(d.marks.size(), 2u);
    EXPECT_EQ(d.marks[0].Get(), north) << "an id in an entry is its own part's";
    EXPECT_EQ(d.marks[1].Get(), south);
    EXPECT_EQ(d.count, 2);

    for (const char* stage : {"North", "South"}) {
        SCOPED_TRACE(stage);
        const Pointer& p = *at(stage, "Pointer")->GetComponent<Pointer>();
        EXPECT_EQ(p.to.Get(), at(stage, "Start"));
        EXPECT_EQ(p.director.Get(), &d);
    }
    EXPECT_TRUE(mLog.Texts(LogLevel::Error).empty());
}

// The stage that Lost appends has no start, but it now sits in Director's list, so the message
// names game.json and Director instead of Lost. Keeper has a director of its own, so there the
// part's file and its own id 1 are named. Both only log an error; the read succeeds.
TEST_F(SceneParts, EmptyRequiredReferenceNamesThePartAndItsOwnId) {
    mDir.Write("stages/Lost.json", R"({"objects": [{"id": 7, "name": "Lost"}], "append": [
      {"path": "Director", "type": "PartDirector", "field": "stages", "value": {"title": "x"}}]})");
    mDir.Write("stages/Keeper.json", R"({"objects": [{"id": 1, "name": "Keeper",
      "components": [{"type": "PartDirector", "fields": {"stages": [{"title": "y"}]}}]}]})");
    ASSERT_TRUE(Read(R"(["stages/Lost", "stages/Keeper"])"));
    EXPECT_EQ(mLog.Texts(LogLevel::Error),
              (std::vector<std::string>{
                  "game.json: object 1 \"Director\", component \"PartDirector\", field "
                  "\"stages[0].start\": required reference is empty",
                  mDir.PathOf("stages/Keeper.json") +
                      ": object 1 \"Keeper\", component \"PartDirector\", field "
                      "\"stages[0].start\": required reference is empty"}));
}

TEST_F(SceneParts, EachKindOfBadPartFailsNamingItsFileObjectAndField) {
    const std::string north = mDir.PathOf("stages/North.json");
    mDir.Write("stages/Extra.json", R"({"objects": [], "parts": []})");
    mDir.Write("stages/Empty.json", R"({"append": []})");
    mDir.Write("stages/Broken.json", R"({"objects": [)");
    mDir.Write("stages/Twin.json", StageFile("North"));
    // Id 9 is not in this file, and ids do not reach into other files, so the reference fails.
    // Lookout tries the other form: its path finds North but nothing named Gate below it.
    mDir.Write("stages/Stray.json", StageFile("Stray", R"(,
      {"id": 4, "name": "Far", "components": [{"type": "PartPointer", "fields": {"to": 9}}]})"));
    mDir.Write("stages/Lookout.json", StageFile("Lookout", R"(,
      {"id": 4, "name": "Far", "components": [{"type": "PartPointer",
       "fields": {"to": {"path": "North/Gate"}}}]})"));
    mDir.Write("stages/Orphan.json", R"({"objects": [{"id": 1, "name": "Orphan", "parent": 1}]})");
    mDir.Write("stages/Wrong.json", R"({"objects": [], "append": [
      {"path": "Director", "type": "PartDirector", "field": "count", "value": 3}]})");
    mDir.Write("stages/Nobody.json", R"({"objects": [], "append": [
      {"path": "Director", "type": "PartPointer", "field": "to", "value": 3}]})");
    mDir.Write("stages/Loose.json", R"({"objects": [], "append": [
      {"path": "Director", "type": "PartDirector", "field": "marks"}]})");
    // An error names the file that holds the faulty entry. A bad name in the parts list is blamed
    // on game.json, while a fault inside a part is blamed on that part. With Twin there are two
    // roots named North, so the path in North's own first entry, "North/Start", no longer picks
    // one object, and North.json is the file named. The Empty case shows that a part needs
    // "objects" even if it only appends.
    const struct {
        const char* parts;
        std::string error;
    } cases[] = {
        {R"(["stages/Missing"])", "scene part cannot open " + mDir.PathOf("stages/Missing.json") +
                                      ": No such file or directory"},
        {R"(["../stages/North"])",
         "game.json: field \"parts[0]\": \"../stages/North\" is not a plain name under the "
         "content directory"},
        {R"(["stages/North", "stages/North"])",
         "game.json: field \"parts[1]\": \"stages/North\" is listed twice"},
        {R"([3])",
         "game.json: field \"parts[0]\": expected a content name like "
         "\"levels/Level1\", got an integer"},
        {R"(["stages/Extra"])",
         mDir.PathOf("stages/Extra.json") + ": field \"parts\": unknown field"},
        {R"(["stages/Empty"])", mDir.PathOf("stages/Empty.json") + ": field \"objects\": missing"},
        {R"(["stages/North", "stages/Twin"])",
         north + ": field \"append[0].value.start\": the path \"North/Start\" is ambiguous: 2 "
                 "objects named \"North\" at the top of the scene"},
        {R"(["stages/North", "stages/Stray"])",
         mDir.PathOf("stages/Stray.json") +
             ": object 4 \"Far\", field \"PartPointer.to\": reference to missing object 9"},
        {R"(["stages/North", "stages/Lookout"])",
         mDir.PathOf("stages/Lookout.json") +
             ": object 4 \"Far\", field \"PartPointer.to\": no object \"North/Gate\": nothing "
             "named \"Gate\" under \"North\""},
        {R"(["stages/Orphan"])",
         mDir.PathOf("stages/Orphan.json") +
             ": object 1 \"Orphan\", field \"parent\": object is its own parent"},
        {R"(["stages/Wrong"])",
         mDir.PathOf("stages/Wrong.json") +
             ": field \"append[0].field\": \"PartDirector\" has no list field \"count\""},
        {R"(["stages/Nobody"])",
         mDir.PathOf("stages/Nobody.json") +
             ": field \"append[0].type\": no \"PartPointer\" component on \"Director\""},
        {R"(["stages/Loose"])",
         mDir.PathOf("stages/Loose.json") + ": field \"append[0].value\": missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parts);
        auto read = Read(c.parts);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.Error(), c.error);
    }
    // Uses the same engine and content directory as the failed reads, so anything they had left
    // behind could disturb this one.
    EXPECT_TRUE(Read(R"(["stages/North"])")) << "a failed read leaves nothing behind";
}

}  // namespace
