/*
 * Drives scene changes through a running engine and checks when they happen, what they destroy and
 * what a failed one leaves behind. The fixture writes a small content directory with a build list,
 * and StartWith makes a scene active whose Switcher is set up through JSON fields. Stepping the
 * engine lets that component request a load from its per-frame call, plainly or asynchronously.
 * The component logs each stage of its life, so the captured lines give the exact order of events
 * across the switch.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/data/Content.h"
#include "engine/data/SceneManager.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// The last asynchronous load a Switcher started.
std::shared_ptr<AsyncLoad> gLastLoad;

// Logs its life and, when asked, loads another scene from its per-frame call.
class Switcher : public Component {
public:
    std::string loadName;  ///< scene to load by name on frame `onFrame`; empty: none
    // -1 means none, because 0 is a valid build index.
    int loadIndex = -1;  ///< or by build index
    bool async = false;
    int onFrame = 1;
    static inline int starts = 0;  // class-wide: must survive scene changes

    void OnCreate() override { Log::Info(Object().Name() + " created"); }
    void OnStart() override {
        ++starts;
        Log::Info(Object().Name() + " started in " + GetScene().Name());
    }
    void OnDestroy() override { Log::Info(Object().Name() + " destroyed"); }
    // Acts in one frame only, as mFrames equals onFrame once. async goes before a plain load, and
    // a name before an index; with no name and index -1 nothing is loaded.
    void OnUpdate() override {
        if (++mFrames != onFrame) return;
        if (async) {
            gLastLoad = SceneManager::LoadAsync(loadName);
            StartRoutine(WaitForLoad(gLastLoad));
        } else if (!loadName.empty()) {
            SceneManager::Load(loadName);
        } else if (loadIndex >= 0) {
            SceneManager::Load(loadIndex);
        }
    }
    // Runs later in the frame that requested the load. The scene name it logs shows that the old
    // scene is still active then.
    void OnLateUpdate() override {
        if (mFrames == onFrame) Log::Info("late in " + SceneManager::ActiveSceneName());
    }

private:
    // The shared_ptr is taken by value, so the coroutine's frame owns a share for as long as it is
    // suspended. That keeps the plain pointer below valid.
    Routine WaitForLoad(std::shared_ptr<AsyncLoad> load) {
        // A plain pointer in the condition: g++ 12 destroys a lambda temporary inside co_await
        // twice, which would drop a captured shared_ptr once too often.
        const AsyncLoad* watched = load.get();
        co_await Wait::Until([watched] { return watched->IsDone(); });
        Log::Info(std::string("load done") + (load->Failed() ? ", failed" : ""));
    }
    int mFrames = 0;
};

const bool kRegistered = Registry::Component<Switcher>("Switcher")
                             .Field("loadName", &Switcher::loadName)
                             .Field("loadIndex", &Switcher::loadIndex)
                             .Field("async", &Switcher::async)
                             .Field("onFrame", &Switcher::onFrame);

std::string SceneText(const std::string& name, const std::string& object,
                      const std::string& fields = "{}") {
    // Builds a scene of one object with one Switcher. The arguments are pasted in unescaped, so
    // names must not contain quotes and fields must be a complete JSON object such as
    // {"loadIndex": 0}.
    return R"({"name": ")" + name + R"(", "objects": [{"id": 1, "name": ")" + object +
           R"(", "components": [{"type": "Switcher", "fields": )" + fields + "}]}]}";
}

class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedContent = Content::Directory();
        // The last two scenes are there to fail: Broken is malformed on its second line, and
        // Misnamed holds a scene that calls itself "Other". Both still take a place in the list,
        // which therefore has four entries, 0 to 3.
        mDir.Write("build.json", R"({"scenes": ["First", "Second", "Broken", "Misnamed"]})");
        mDir.Write("scenes/First.json", SceneText("First", "A"));
        mDir.Write("scenes/Second.json", SceneText("Second", "B"));
        mDir.Write("scenes/Broken.json", "{\"name\": \"Broken\",\n \"objects\": [}\n");
        mDir.Write("scenes/Misnamed.json", SceneText("Other", "M"));
        Content::SetDirectory(mDir.Path());
        Switcher::starts = 0;
        gLastLoad.reset();
    }
    // Runs before the members are destroyed, so Content no longer points at mDir when that goes
    // away.
    void TearDown() override { Content::SetDirectory(mSavedContent); }

    // Starts in a scene whose Switcher has these fields.
    void StartWith(const std::string& fields) {
        auto scene = SceneManager::ReadSceneText(SceneText("Start", "S", fields), "start.json");
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(scene) << scene.Error();
        mEngine.SetActiveScene(std::move(scene.Value()));
        // Drops the "S created" line, which is why the expected logs begin with "S started".
        mLog.Clear();
    }
    std::vector<std::string> Lines() const { return mLog.Texts(); }

    std::string mSavedContent;
    TempDir mDir;
    Engine mEngine;
    CaptureSink mLog;
    ScopedLogSink mAttach{mLog};
};

TEST_F(SceneManagerTest, BuildListOrdersTheScenes) {
    EXPECT_EQ(SceneManager::BuildList(),
              (std::vector<std::string>{"First", "Second", "Broken", "Misnamed"}));
    EXPECT_EQ(SceneManager::BuildIndexOf("Second"), 1);
    EXPECT_EQ(SceneManager::BuildIndexOf("second"), -1);
    EXPECT_EQ(SceneManager::ScenePath("First"), mDir.PathOf("scenes/First.json"));
}

TEST_F(SceneManagerTest, BadBuildListsAreErrorsAndEmpty) {
    TempDir other;
    // One bad name rejects the whole list: "Fine" is not kept either.
    other.Write("build.json", R"({"scenes": ["Fine", "../../etc/passwd"]})");
    Content::SetDirectory(other.Path());
    EXPECT_TRUE(SceneManager::BuildList().empty());
    EXPECT_EQ(mLog.Texts(LogLevel::Error),
              (std::vector<std::string>{other.PathOf("build.json") +
                                        ": scene name \"../../etc/passwd\" is not a plain file "
                                        "name"}));
    Content::SetDirectory(mDir.Path());
    EXPECT_EQ(SceneManager::BuildList().size(), 4u) << "read again for the new directory";
}

TEST_F(SceneManagerTest, LoadByNameSwitchesAtTheEndOfTheFrame) {
    StartWith(R"({"loadName": "Second", "onFrame": 2})");
    mEngine.Step(0.02f);
    mEngine.Step(0.02f);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Second");
    EXPECT_EQ(SceneManager::ActiveBuildIndex(), 1);
    // Frame 1 starts S. In frame 2 S asks for the load, still logs "late in Start", and is
    // destroyed at the end of the frame, when B is created. B starts only in frame 3, where its
    // own late line, with onFrame at its default of 1, makes the sixth entry.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"S started in Start", "late in Start",
                                                 "S destroyed", "B created"}));
    mEngine.Step(0.02f);
    EXPECT_EQ(Lines().size(), 6u);
    EXPECT_EQ(Lines()[4], "B started in Second");
}

TEST_F(SceneManagerTest, LoadByBuildIndex) {
    StartWith(R"({"loadIndex": 0})");
    mEngine.Step(0.02f);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "First");
    EXPECT_EQ(SceneManager::ActiveBuildIndex(), 0);
    EXPECT_EQ(mEngine.ActiveScene().Path(), mDir.PathOf("scenes/First.json"));
    // Reloading the active scene by its own index gives a fresh copy.
    SceneObject* before = mEngine.ActiveScene().Find("A");
    // The plain pointer dangles once the scene is replaced, so only the Ref may be asked
    // afterwards; it turns false when its object is gone.
    Ref<SceneObject> old(before);
    SceneManager::Load(SceneManager::ActiveBuildIndex());
    mEngine.Step(0.02f);
    EXPECT_FALSE(old) << "the old scene's objects are gone";
    EXPECT_NE(mEngine.ActiveScene().Find("A"), nullptr);
}

TEST_F(SceneManagerTest, ClassWideStateSurvivesSceneChangesAndObjectsDoNot) {
    StartWith(R"({"loadName": "First"})");
    Ref<SceneObject> start(mEngine.ActiveScene().Find("S"));
    mEngine.StepFrames(2);
    // S starts in frame 1 and the switch ends that frame; A starts in frame 2, giving 2. The next
    // pair of frames works the same way: the switch to Second comes first, then B starts and makes
    // it 3.
    EXPECT_EQ(Switcher::starts, 2);
    EXPECT_FALSE(start);
    EXPECT_EQ(mEngine.ActiveScene().Find("S"), nullptr);
    SceneManager::Load("Second");
    mEngine.StepFrames(2);
    EXPECT_EQ(Switcher::starts, 3);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Second");
}

TEST_F(SceneManagerTest, BadLoadsAreErrorLinesAndTheSceneStays) {
    StartWith("{}");
    SceneManager::Load("Nowhere");
    SceneManager::Load(4);
    SceneManager::Load(-1);
    SceneManager::Load("Broken");
    SceneManager::Load("Misnamed");
    SceneManager::LoadFile(mDir.PathOf("scenes/Missing.json"));
    mEngine.StepFrames(2);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Start");
    EXPECT_FALSE(mEngine.SceneSwitchPending());
    const std::string broken = mDir.PathOf("scenes/Broken.json");
    const std::string misnamed = mDir.PathOf("scenes/Misnamed.json");
    // One line for each bad load, in the order of the calls. Index 4 is the first one past the end
    // of a list of four.
    EXPECT_EQ(mLog.Texts(LogLevel::Error),
              (std::vector<std::string>{
                  "scene \"Nowhere\" is not in the build list",
                  "scene build index 4 is outside the build list (4 scenes)",
                  "scene build index -1 is outside the build list (4 scenes)",
                  broken + ": line 2: malformed JSON: syntax error while parsing value - "
                           "unexpected '}'; expected '[', '{', or a literal",
                  misnamed + ": field \"name\": the file calls the scene \"Other\", the build "
                             "list \"Misnamed\"",
                  "scene cannot open " + mDir.PathOf("scenes/Missing.json") +
                      ": No such file or directory"}));
}

TEST_F(SceneManagerTest, SceneFilesOutsideTheBuildList) {
    const std::string path = mDir.Write("elsewhere/Try.json", SceneText("Try", "T"));
    StartWith("{}");
    SceneManager::LoadFile(path);
    mEngine.Step(0.02f);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Try");
    EXPECT_EQ(SceneManager::ActiveBuildIndex(), -1);
    EXPECT_EQ(mEngine.ActiveScene().Path(), path);
}

TEST_F(SceneManagerTest, AsynchronousLoadReportsProgressAndSwitchesWhenDone) {
    StartWith(R"({"loadName": "Second", "async": true})");
    mEngine.Step(0.02f);  // the load starts in this frame's per-frame call
    std::shared_ptr<AsyncLoad> load = gLastLoad;
    ASSERT_TRUE(load);
    std::vector<float> progress{load->Progress()};
    // Progress goes 0, 1/3, 2/3, 1: the value before the loop plus three steps make four entries.
    // The scene is checked before each step, so Start is seen to stay active up to 2/3. The limit
    // of 10 ends the loop if the load never finishes.
    while (!load->IsDone() && progress.size() < 10) {
        EXPECT_EQ(SceneManager::ActiveSceneName(), "Start");
        mEngine.Step(0.02f);
        progress.push_back(load->Progress());
    }
    EXPECT_FALSE(load->Failed());
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_FLOAT_EQ(progress[0], 0.0f);
    EXPECT_FLOAT_EQ(progress[1], 1.0f / 3);
    EXPECT_FLOAT_EQ(progress[2], 2.0f / 3);
    EXPECT_FLOAT_EQ(progress[3], 1.0f);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Second") << "switched at the end of that frame";
    EXPECT_EQ(SceneManager::ActiveBuildIndex(), 1);
    // The waiting routine saw the load done in the frame that completed it, before the switch.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"S started in Start", "late in Start", "load done",
                                                 "S destroyed", "B created"}));
}

TEST_F(SceneManagerTest, FailedAsynchronousLoadsAreDoneAndKeepTheScene) {
    // Broken is in the build list but cannot be parsed, while Nowhere is not in the list. Both
    // passes share one engine; StartWith replaces the scene and clears the log, so one error is
    // expected per pass.
    for (const char* name : {"Broken", "Nowhere"}) {
        SCOPED_TRACE(name);
        StartWith(std::string(R"({"async": true, "loadName": ")") + name + "\"}");
        mEngine.StepFrames(5);
        ASSERT_TRUE(gLastLoad);
        EXPECT_TRUE(gLastLoad->IsDone());
        EXPECT_TRUE(gLastLoad->Failed());
        // A failed load is done without reaching full progress, so code that waits must ask IsDone
        // and not compare Progress with 1.
        EXPECT_LT(gLastLoad->Progress(), 1.0f);
        EXPECT_EQ(SceneManager::ActiveSceneName(), "Start");
        EXPECT_EQ(mLog.Texts(LogLevel::Error).size(), 1u);
        const auto lines = Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "load done, failed"), lines.end());
    }
}

}  // namespace
