/*
 * Runs lists of configured calls on scene objects and checks which operations ran, in what order
 * and with which values. One test reads the list from scene text and sets it off by a message; the
 * other builds the entries in code and breaks them one at a time. Door's operations write to the
 * shared event record, which TakeEvents hands over and empties, so it is called before each run to
 * drop earlier entries. Failed entries show up in the captured log instead.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/EventList.h"
#include "engine/core/Registry.h"
#include "engine/data/SceneManager.h"

using namespace engine;
using enginetest::Events;

namespace {

// Each operation takes a different kind of value, or none, and records what it was given, so a
// value lost or converted wrongly on the way changes the text.
class Door : public Component {
public:
    void Open() { Events().push_back(Object().Name() + ".open"); }
    // std::to_string writes six decimals, so 2.5 is recorded as "lift 2.500000".
    void Lift(float metres) { Events().push_back("lift " + std::to_string(metres)); }
    void Say(std::string text) { Events().push_back("say " + text); }
    void Count(int n) { Events().push_back("count " + std::to_string(n)); }
    void Follow(Ref<SceneObject> o) { Events().push_back("follow " + (o ? o->Name() : "none")); }
};

// A game component that configures events in its scene file, as an enemy does, without the UI.
class Tripwire : public Component {
public:
    EventList onTrip;
    // The last argument is the object that entries without a target act on. The text before it
    // opens the error lines.
    void Trip() { RunEvents(onTrip, "Tripwire \"" + Object().Path() + "\"", &Object()); }
};

// The initializer registers both types during start-up, before the tests run. Scene text and
// EventCall find types and operations by these strings, not by the C++ names.
const bool kRegistered = Registry::Component<Door>("EventDoor")
                             .Operation("Open", &Door::Open)
                             .Operation("Lift", &Door::Lift)
                             .Operation("Say", &Door::Say)
                             .Operation("Count", &Door::Count)
                             .Operation("Follow", &Door::Follow) &&
                         Registry::Component<Tripwire>("EventTripwire")
                             .Field("onTrip", &Tripwire::onTrip)
                             .Operation("Trip", &Tripwire::Trip);

class EventListTest : public enginetest::EngineTest {};

TEST_F(EventListTest, ScenesConfigureCallsWithEachKindOfValue) {
    // Wire carries an EventDoor of its own because the last entry names no target: it falls back
    // to the object that trips, and is recorded as "Wire.open". Targets and objectArg are the ids
    // in this text, so objectArg 3 is Wire itself.
    auto read = SceneManager::ReadSceneText(R"({"name": "E", "objects": [
      {"id": 1, "name": "Gate", "components": [{"type": "EventDoor"}]},
      {"id": 2, "name": "Lamp", "active": false},
      {"id": 3, "name": "Wire", "components": [{"type": "EventDoor"}, {"type": "EventTripwire",
        "fields": {"onTrip": [
          {"target": 1, "operation": "Open"},
          {"target": 1, "component": "EventDoor", "operation": "Lift", "argKind": "Float",
           "floatArg": 2.5},
          {"target": 1, "operation": "Say", "argKind": "Text", "textArg": "hi"},
          {"target": 1, "operation": "Count", "argKind": "Int", "intArg": 3},
          {"target": 1, "operation": "Follow", "argKind": "Object", "objectArg": 3},
          {"target": 2, "component": "SceneObject", "operation": "SetActive", "argKind": "Bool",
           "boolArg": true},
          {"operation": "Open"}
        ]}}]}
    ]})",
                                            "e.json");
    ASSERT_TRUE(read) << read.Error();
    Scene& s = engine.SetActiveScene(std::move(read.Value()));
    TakeEvents();
    // Trip is reached by its registered name, so its registration is under test as well.
    s.Find("Wire")->SendMessage("Trip");
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"Gate.open", "lift 2.500000", "say hi",
                                                      "count 3", "follow Wire", "Wire.open"}));
    // Lamp is inactive in the text, and the lookup finds it after the call has activated it.
    EXPECT_TRUE(s.Find("Lamp")) << "SetActive true on the object";
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(EventListTest, BrokenEntriesAreErrorLinesAndTheRestRun) {
    SceneObject& gate = scene().CreateObject("Gate");
    gate.AddComponent<Door>();
    SceneObject& gone = scene().CreateObject("Gone");
    EventCall open;
    open.target = &gate;
    open.operation = "Open";
    // The broken entries start as copies of the working one and differ from it in one respect, so
    // each error has a single cause.
    EventCall destroyed = open;
    destroyed.target = &gone;
    EventCall unknownOp = open;
    unknownOp.operation = "Explode";
    EventCall wrongValue = open;
    // Count exists but takes an int, while this entry carries no value. Operations are matched on
    // name and kind of value together.
    wrongValue.operation = "Count";
    EventCall unknownType = open;
    unknownType.component = "NoSuchType";
    EventCall noTarget;
    noTarget.operation = "Open";
    scene().Destroy(gone);
    // Destroy takes effect at the end of a frame, so a step of zero length carries it out before
    // the list runs.
    engine.Step(0.0f);
    TakeEvents();
    const EventList list = {destroyed, unknownOp, wrongValue, unknownType, noTarget, open};
    // A destroyed target is no target, even where an unset one would mean the caller's object.
    EXPECT_EQ(RunEvents(list, "Trap \"T\"", &gate), 2u);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"Gate.open", "Gate.open"}));
    // With no caller's object to fall back on, the same entry is an error, and its index counts
    // from 0 again in this new list.
    EXPECT_EQ(RunEvents({noTarget}, "Trap \"T\""), 0u);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{
                  "Trap \"T\": entry 0 (Open) has no target",
                  "Trap \"T\": entry 1 (Explode): no operation \"Explode\" taking no value on "
                  "\"Gate\"",
                  "Trap \"T\": entry 2 (Count): no operation \"Count\" taking no value on \"Gate\"",
                  "Trap \"T\": entry 3 (NoSuchType.Open): unknown component type \"NoSuchType\"",
                  "Trap \"T\": entry 0 (Open) has no target"}));
}

}  // namespace
