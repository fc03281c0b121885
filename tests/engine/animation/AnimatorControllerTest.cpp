/*
 * Checks how an animator controller definition is read from JSON and how an Animator takes one up.
 * The first tests parse text held in memory and compare either the resulting layers, states and
 * transitions or the exact error message. The fixture tests go through files in the content
 * folder: a definition is shared between its users, and a failed load leaves the Animator with no
 * controller and one error line. The last test pins the registered fields of the Animator. Since
 * messages are compared in full, rewording one in the engine means changing it here.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/animation/AnimatorController.h"
#include "tests/engine/animation/AnimationFixture.h"
#include "tests/engine/animation/Receivers.h"
#include "tests/engine/core/TempDir.h"

using namespace engine;
using animtest::AnimationTest;

namespace {

// The least that loads: one named layer with one named state. It serves as text for the defaults
// test and as file content for the path test.
const char* kMinimal = R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})";

// One definition uses nearly all of the members, with the order of some chosen to show
// rearrangement: the events are listed late before early, and the default state is the second one.
TEST(AnimatorController, ReadsStatesParametersAndTransitions) {
    auto result = AnimatorController::FromJson(Json::parse(R"({
        "parameters": [{"name": "Speed", "type": "float", "default": 0.5},
                       {"name": "Count", "type": "int", "default": 3},
                       {"name": "On", "type": "bool", "default": true},
                       {"name": "Go", "type": "trigger"}],
        "layers": [{"name": "Base", "ikPass": true, "defaultState": "Walk",
                    "states": [{"name": "Idle"},
                               {"name": "Walk", "clips": 2, "length": 0.8, "loop": false,
                                "speed": 1.5, "rootVelocity": [0, 0, 2], "rootTurnSpeed": 30,
                                "events": [{"time": 0.6, "function": "B"},
                                           {"time": 0.1, "function": "A"}],
                                "behaviours": [{"type": "TestRecordingBehaviour",
                                                "fields": {"tag": "x"}}]}],
                    "transitions": [{"from": "Idle", "to": "Walk", "duration": 0.25,
                                     "conditions": [{"parameter": "Speed", "mode": "greater",
                                                     "threshold": 0.1}]},
                                    {"anyState": true, "to": "Idle", "exitTime": 0.9,
                                     "canTransitionToSelf": true}]}]})"),
                                               "inline");
    ASSERT_TRUE(result.Ok()) << result.Error();
    const AnimatorController& c = *result.Value();
    // Asserted, because the lines below index the list. The same holds for the other size
    // assertions in this test.
    ASSERT_EQ(c.Parameters().size(), 4u);
    EXPECT_EQ(c.Parameters()[0].defaultFloat, 0.5f);
    EXPECT_EQ(c.Parameters()[1].defaultInt, 3);
    EXPECT_TRUE(c.Parameters()[2].defaultBool);
    EXPECT_EQ(c.Parameters()[3].type, ParameterType::Trigger);
    const LayerDef& layer = c.Layers()[0];
    EXPECT_TRUE(layer.ikPass);
    // The name "Walk" has been resolved to the state's index, 1 since it is listed second.
    EXPECT_EQ(layer.defaultState, 1);
    const StateDef& walk = layer.states[1];
    EXPECT_EQ(walk.clipCount, 2);
    EXPECT_FALSE(walk.loop);
    EXPECT_EQ(walk.rootVelocity, Vec3(0, 0, 2));
    ASSERT_EQ(walk.events.size(), 2u);
    EXPECT_EQ(walk.events[0].function, "A");  // kept in time order
    EXPECT_EQ(walk.behaviours[0].type, "TestRecordingBehaviour");
    EXPECT_EQ(c.BehaviourCount(), 1u);
    // The JSON lists transitions on the layer; loading files each one under its `from` state, here
    // Idle at index 0, while those marked `anyState` go to a list of their own on the layer.
    ASSERT_EQ(layer.states[0].transitions.size(), 1u);
    // No exit time was given, so the conditions alone decide. The flag tells this apart from an
    // exit time that happens to be 0.
    EXPECT_FALSE(layer.states[0].transitions[0].hasExitTime);
    EXPECT_EQ(layer.states[0].transitions[0].duration, 0.25f);
    ASSERT_EQ(layer.anyStateTransitions.size(), 1u);
    EXPECT_TRUE(layer.anyStateTransitions[0].hasExitTime);
    EXPECT_EQ(c.FindState(0, "Walk"), 1);
    // A layer index past the end is answered with -1, like an unknown name, and not with an
    // out-of-range read.
    EXPECT_EQ(c.FindState(3, "Walk"), -1);
    EXPECT_EQ(c.FindParameter("Go"), 3);
    EXPECT_EQ(c.FindLayer("Base"), 0);
}

TEST(AnimatorController, DefaultsOfAStateAndTheFirstStateAsDefault) {
    auto result = AnimatorController::FromJson(Json::parse(kMinimal), "inline");
    ASSERT_TRUE(result.Ok()) << result.Error();
    // `s` refers into the definition, so `result` has to stay in scope while it is used.
    const StateDef& s = result.Value()->Layers()[0].states[0];
    EXPECT_EQ(s.clipCount, 1);
    EXPECT_EQ(s.length, 1.0f);
    EXPECT_TRUE(s.loop);
    EXPECT_EQ(s.speed, 1.0f);
    EXPECT_EQ(result.Value()->Layers()[0].defaultState, 0);
    EXPECT_FALSE(result.Value()->Layers()[0].ikPass);
}

// A definition that is valid JSON but not a valid controller, with the whole message expected for
// it. The parse therefore succeeds, and the error comes from FromJson.
struct BadCase {
    const char* json;
    const char* error;
};

TEST(AnimatorController, BadDefinitionsFailWithTheMemberNamed) {
    // A message starts with the source name passed to FromJson, then gives the path to the member
    // with indices from 0. The cases are kept to one mistake where possible: the transition to "C"
    // has an exit time, so only the missing state is wrong. `{"layer": []}` also lacks "layers",
    // and the unknown member is what gets reported. An event at 1.5 s fails without a length being
    // written, because the default length is 1 s. The cases on behaviour fields need
    // TestRecordingBehaviour to be registered, or they would report an unknown type.
    const BadCase cases[] = {
        {R"([])", "bad.json: expected an object, got a list"},
        {R"({"layers": []})", "bad.json: layers: a controller needs at least one layer"},
        {R"({"layers": [{"name": "Base", "states": []}]})",
         "bad.json: layers[0].states: a layer needs at least one state"},
        {R"({"layer": []})", "bad.json: unknown member \"layer\""},
        {R"({"layers": [{"states": [{"name": "A"}]}]})", "bad.json: layers[0]: missing \"name\""},
        {R"({"layers": [{"name": "B", "states": [{"name": "A"}, {"name": "A"}]}]})",
         "bad.json: layers[0].states[1]: a second state named \"A\""},
        {R"({"layers": [{"name": "B", "states": [{"name": "A", "length": 0}]}]})",
         "bad.json: layers[0].states[0].length: the length must be above 0 seconds"},
        {R"({"layers": [{"name": "B", "states": [{"name": "A", "clips": -1}]}]})",
         "bad.json: layers[0].states[0].clips: the clip count cannot be negative"},
        {R"({"layers": [{"name": "B", "states": [{"name": "A", "events": [{"time": 1.5, "function": "F"}]}]}]})",
         "bad.json: layers[0].states[0].events[0].time: time 1.5 lies outside the clip (0 to 1 s)"},
        {R"({"layers": [{"name": "B", "states": [{"name": "A", "events": [{"time": 0.5}]}]}]})",
         "bad.json: layers[0].states[0].events[0]: missing \"function\""},
        {R"({"layers": [{"name": "B", "states": [{"name": "A", "behaviours": [{"type": "Nope"}]}]}]})",
         "bad.json: layers[0].states[0].behaviours[0]: unknown state behaviour type \"Nope\""},
        {R"({"layers": [{"name": "B", "states": [{"name": "A", "behaviours": [{"type": "TestRecordingBehaviour", "fields": {"amount": "x"}}]}]}]})",
         "bad.json: layers[0].states[0].behaviours[0]: field \"amount\": expected a number, got a "
         "text"},
        {R"({"layers": [{"name": "B", "states": [{"name": "A", "behaviours": [{"type": "TestRecordingBehaviour", "fields": {"colour": 1}}]}]}]})",
         "bad.json: layers[0].states[0].behaviours[0]: state behaviour \"TestRecordingBehaviour\" "
         "has no field \"colour\""},
        {R"({"layers": [{"name": "B", "defaultState": "X", "states": [{"name": "A"}]}]})",
         "bad.json: layers[0].defaultState: no state named \"X\""},
        {R"({"parameters": [{"name": "P", "type": "double"}], "layers": [{"name": "B", "states": [{"name": "A"}]}]})",
         "bad.json: parameters[0].type: unknown parameter type \"double\" (float, int, bool or "
         "trigger)"},
        {R"({"parameters": [{"name": "P", "type": "bool"}, {"name": "P", "type": "int"}], "layers": [{"name": "B", "states": [{"name": "A"}]}]})",
         "bad.json: parameters[1]: a second parameter named \"P\""},
        {R"({"parameters": [{"name": "P", "type": "int", "default": 0.5}], "layers": [{"name": "B", "states": [{"name": "A"}]}]})",
         "bad.json: parameters[0].default: expected an integer, got 0.5"},
        {R"({"layers": [{"name": "B", "states": [{"name": "A"}], "transitions": [{"from": "A", "to": "C", "exitTime": 1}]}]})",
         "bad.json: layers[0].transitions[0].to: no state named \"C\""},
        {R"({"layers": [{"name": "B", "states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]}]})",
         "bad.json: layers[0].transitions[0]: a transition needs conditions or an exit time"},
        {R"({"layers": [{"name": "B", "states": [{"name": "A"}], "transitions": [{"to": "A", "exitTime": 1}]}]})",
         "bad.json: layers[0].transitions[0]: give either \"from\" or \"anyState\": true"},
        {R"({"layers": [{"name": "B", "states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "Q", "mode": "if"}]}]}]})",
         "bad.json: layers[0].transitions[0].conditions[0].parameter: no parameter \"Q\""},
        {R"({"parameters": [{"name": "P", "type": "float"}], "layers": [{"name": "B", "states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "P", "mode": "if"}]}]}]})",
         "bad.json: layers[0].transitions[0].conditions[0].mode: mode \"if\" does not apply to the "
         "float parameter \"P\""},
        {R"({"parameters": [{"name": "P", "type": "int"}], "layers": [{"name": "B", "states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "P", "mode": "equals"}]}]}]})",
         "bad.json: layers[0].transitions[0].conditions[0]: missing \"threshold\""},
        {R"({"layers": [{"name": "B", "states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "exitTime": 1, "duration": -1}]}]})",
         "bad.json: layers[0].transitions[0].duration: the duration cannot be negative"},
    };
    for (const BadCase& c : cases) {
        auto result = AnimatorController::FromJson(Json::parse(c.json), "bad.json");
        // Stops the table at the first definition that is wrongly accepted, since there would be
        // no error to compare. A wrong message, in contrast, lets the remaining cases run.
        ASSERT_FALSE(result.Ok()) << c.json;
        EXPECT_EQ(result.Error(), c.error) << c.json;
    }
}

TEST_F(AnimationTest, LoadReadsAContentFileOnceAndSharesIt) {
    auto first = AnimatorController::Load("animation/robot_example.json");
    ASSERT_TRUE(first.Ok()) << first.Error();
    auto second = AnimatorController::Load("animation/robot_example.json");
    ASSERT_TRUE(second.Ok());
    // Comparing addresses proves sharing and not just equal content. Both results are still held,
    // so the same address cannot be freed memory used again.
    EXPECT_EQ(first.Value().get(), second.Value().get());
    EXPECT_EQ(first.Value()->Layers().size(), 2u);
    EXPECT_EQ(first.Value()->Source(), Content::PathOf("animation/robot_example.json"));

    // Two animators on the same file share the definition.
    auto& a = engine.ActiveScene().CreateObject("A").AddComponent<Animator>();
    auto& b = engine.ActiveScene().CreateObject("B").AddComponent<Animator>();
    EXPECT_TRUE(a.SetController("animation/robot_example.json"));
    EXPECT_TRUE(b.SetController("animation/robot_example.json"));
    EXPECT_EQ(a.Controller(), b.Controller());
    // Setting a controller by name also writes the name to the public field, the one
    // AControllerFieldIsLoadedAtCreation fills by hand.
    EXPECT_EQ(a.controller, "animation/robot_example.json");
}

// The name is plain and inside the content folder, so this reaches the opening of the file; the
// end of the message is the POSIX text for a missing file.
TEST_F(AnimationTest, AMissingOrBrokenFileIsAnErrorLineAndLeavesNoController) {
    auto& a = engine.ActiveScene().CreateObject("Robot").AddComponent<Animator>();
    EXPECT_FALSE(a.SetController("animation/none.json"));
    EXPECT_EQ(a.Controller(), nullptr);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"Animator on \"Robot\": controller cannot open " +
                                       Content::PathOf("animation/none.json") +
                                       ": No such file or directory"});
    // Without a controller the calls do nothing and say nothing more.
    a.SetFloat("Forward", 1);
    a.Play("Idle");
    EXPECT_EQ(a.CurrentStateName(), "");
    EXPECT_EQ(a.ClipCount(), 0);
    // Stepping must neither fail without a controller nor try the load again: the error count
    // stays at 1.
    engine.StepFrames(3);
    EXPECT_EQ(log.Texts(LogLevel::Error).size(), 1u);
}

TEST_F(AnimationTest, ControllerNamesStayInsideTheContentFolderAndAFolderIsNoFile) {
    // outside.json is a valid definition that really exists beside the content folder. If a name
    // could climb out, the load would succeed, so a refusal must come from the name check and not
    // from a missing file.
    testing_support::TempDir dir;
    dir.Write("outside.json", kMinimal);
    dir.Write("content/animation/ok.json", kMinimal);
    // A directory with a .json name passes the name check and fails only when it is read, which
    // gives the other kind of message.
    std::filesystem::create_directories(dir.PathOf("content/animation/folder.json"));
    Content::SetDirectory(dir.PathOf("content"));
    auto& a = engine.ActiveScene().CreateObject("Robot").AddComponent<Animator>();
    const auto notPlain = [](const std::string& name) {
        return "controller \"" + name + "\" is not a plain name inside the content folder";
    };
    struct Case {
        std::string name, error;
    };
    // "animation/../../outside.json" starts inside the folder, but its second ".." leaves it.
    // Absolute paths are refused as well, both to a file that would load and to a system file.
    const Case cases[] = {
        {"../outside.json", notPlain("../outside.json")},
        {"animation/../../outside.json", notPlain("animation/../../outside.json")},
        {dir.PathOf("outside.json"), notPlain(dir.PathOf("outside.json"))},
        {"/etc/passwd", notPlain("/etc/passwd")},
        {"animation/folder.json", "controller cannot read " +
                                      dir.PathOf("content/animation/folder.json") +
                                      ": Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A working controller is set before each case, so the null check below shows that a
        // failed load drops the previous controller and does not keep it.
        ASSERT_TRUE(a.SetController("animation/ok.json"));
        // Leaves only the lines of the failing call to compare, without those of earlier cases.
        log.Clear();
        EXPECT_FALSE(a.SetController(c.name));
        EXPECT_EQ(a.Controller(), nullptr);
        EXPECT_EQ(log.Texts(LogLevel::Error),
                  std::vector<std::string>{"Animator on \"Robot\": " + c.error});
    }
    // Back to the repository's content before `dir` goes out of scope, so that the setting does
    // not point into a removed directory.
    Content::SetDirectory(animtest::ContentDir());
}

TEST_F(AnimationTest, AControllerFieldIsLoadedAtCreation) {
    SceneObject& o = engine.ActiveScene().CreateObject("Robot");
    // The object is inactive while the component is added, which leaves time to fill in the field
    // before activation. Turning the object on is what loads the file; SetController is never
    // called here.
    o.SetActive(false);
    auto& a = o.AddComponent<Animator>();
    a.controller = "animation/robot_example.json";
    o.SetActive(true);
    ASSERT_NE(a.Controller(), nullptr);
    // These values come from the shipped robot_example.json: two layers with their default states,
    // 7 clips in the state of layer 0, and "OnGround" true by default. Editing that file can
    // require changes here.
    EXPECT_EQ(a.CurrentStateName(0), "Grounded");
    EXPECT_EQ(a.CurrentStateName(1), "Relaxed");
    EXPECT_EQ(a.ClipCount(0), 7);
    EXPECT_TRUE(a.GetBool("OnGround"));
}

// The order is compared as well as the names, so adding, renaming or moving a registered field of
// the Animator means updating this list.
TEST(AnimatorRegistration, FieldsInDeclarationOrder) {
    const TypeInfo* type = Registry::Find("Animator");
    ASSERT_NE(type, nullptr);
    std::vector<std::string> names;
    for (const ComponentField* f : type->Fields()) names.push_back(f->name);
    EXPECT_EQ(names, (std::vector<std::string>{"controller", "speed", "applyRootMotion", "leftFoot",
                                               "rightFoot", "leftHand", "rightHand"}));
    // An untouched Animator names no controller, plays at speed 1 and does not apply root motion.
    // The defaults of the foot and hand fields are not compared.
    const Json defaults = type->Defaults();
    EXPECT_EQ(defaults["controller"], "");
    EXPECT_EQ(defaults["speed"], 1.0);
    EXPECT_EQ(defaults["applyRootMotion"], false);
}

}  // namespace
