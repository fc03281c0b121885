/*
 * Follows button presses from the entries that describe them to the operations they run. An entry
 * names a target, perhaps a component, an operation and one argument; pressing looks these up by
 * name, and a probe object records each call as text such as "AddInt(7)". Entries come from the
 * scene's own onClick list or are added at run time, and the two are kept apart. Each test that
 * presses a button steps the engine once beforehand, which also lets OnStart code add its entries.
 * The remaining tests fix the registered field names and the limits of an image's fill.
 */
#include <gtest/gtest.h>

#include "UiTestProbe.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/data/SceneSerializer.h"
#include "engine/ui/Widgets.h"

using namespace engine;
using uitest::PressProbe;

namespace {

// Binds a purchase entry per item button on its first frame, the way a store panel does.
class StorePanel : public Component {
public:
    // Has to be filled before the store's first frame, because OnStart reads it once and binds
    // only what it finds there.
    std::vector<Ref<Button>> items;
    std::vector<int> bought;
    void Purchase(int id) { bought.push_back(id); }
    void OnStart() override {
        for (std::size_t i = 0; i < items.size(); ++i) {
            PressAction buy;
            // The store targets its own object, so pressing an item button comes back to Purchase
            // on this component.
            buy.target = Ref<SceneObject>(Object());
            // The component and operation are found by these strings, which must match the names
            // given at registration below.
            buy.component = "StorePanel";
            buy.operation = "Purchase";
            // The kind selects which argument field is passed, and it has to agree with the int
            // parameter of Purchase.
            buy.argKind = PressArg::Int;
            // The position is copied into the entry, so the second button keeps sending 1 whatever
            // happens to the list later.
            buy.intArg = static_cast<int>(i);
            items[i]->AddAction(buy);
        }
    }
};
// Initialising this constant is what runs the registration, before any test starts. Without it the
// name "StorePanel" in the entries could not be resolved.
const bool kStoreRegistered = Registry::Component<StorePanel>("StorePanel")
                                  .Field("items", &StorePanel::items)
                                  .Operation("Purchase", &StorePanel::Purchase);

// Members are built in the order written: the sink before the object that attaches it, and the
// scene before the canvas and probe made in it. Moving one above what it uses would break the
// fixture.
class ButtonTest : public ::testing::Test {
protected:
    Engine engine;
    CaptureSink log;
    ScopedLogSink attach{log};
    Scene& scene = engine.ActiveScene();
    SceneObject& canvas = scene.CreateObject("Canvas");
    PressProbe& probe = scene.CreateObject("Probe").AddComponent<PressProbe>();

    // Buttons go under the canvas, so the one named "B" is reached by the path "Canvas/B".
    Button& MakeButton(const std::string& name) {
        return scene.CreateObject(name, &canvas).AddComponent<Button>();
    }
    // Leaves the component name empty, so the operation is looked up on the target without saying
    // which component has it. The caller fills in the argument field that matches the kind.
    PressAction ToProbe(std::string operation, PressArg kind = PressArg::None) {
        PressAction a;
        a.target = Ref<SceneObject>(probe.Object());
        a.operation = std::move(operation);
        a.argKind = kind;
        return a;
    }
};

TEST_F(ButtonTest, EntriesPassTheirArgumentOfEachKind) {
    SceneObject& other = scene.CreateObject("Other");
    struct Case {
        PressAction action;
        std::string call;
    };
    std::vector<Case> cases;
    cases.push_back({ToProbe("Hit"), "Hit()"});
    PressAction i = ToProbe("AddInt", PressArg::Int);
    i.intArg = 7;
    cases.push_back({i, "AddInt(7)"});
    PressAction f = ToProbe("AddFloat", PressArg::Float);
    f.floatArg = 0.25f;
    // 0.25 has an exact binary form, so the six printed decimals are certain.
    cases.push_back({f, "AddFloat(0.250000)"});
    PressAction t = ToProbe("Say", PressArg::Text);
    t.textArg = "hello";
    cases.push_back({t, "Say(hello)"});
    PressAction b = ToProbe("Flag", PressArg::Bool);
    b.boolArg = true;
    cases.push_back({b, "Flag(true)"});
    PressAction o = ToProbe("Pick", PressArg::Object);
    o.objectArg = Ref<SceneObject>(other);
    cases.push_back({o, "Pick(Other)"});
    PressAction named = ToProbe("Hit");
    // Naming the component must give the same call as leaving it out, as the first case does.
    named.component = "PressProbe";
    cases.push_back({named, "Hit()"});

    Button& button = MakeButton("B");
    engine.Step(1.0f / 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        probe.calls.clear();
        // Replaces the whole list, so each press runs one entry and the probe must hold exactly
        // one call.
        button.onClick = {c.action};
        EXPECT_TRUE(button.Press());
        EXPECT_EQ(probe.calls, std::vector<std::string>{c.call});
    }
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(ButtonTest, PressListGrowsAtRunTimeAndKeepsOrder) {
    Button& first = MakeButton("First");
    Button& second = MakeButton("Second");
    SceneObject& storeObject = scene.CreateObject("Store");
    StorePanel& store = storeObject.AddComponent<StorePanel>();
    // Set before the first step, since the store binds its buttons then.
    store.items = {Ref<Button>(first), Ref<Button>(second)};
    first.onClick.push_back(ToProbe("Hit"));
    std::vector<std::string> order;
    first.AddListener([&] { order.push_back("listener"); });
    EXPECT_EQ(first.RuntimeEntryCount(), 1u);

    engine.Step(1.0f / 60);  // the store binds its buttons on its first frame
    // The listener plus the store's entry make two. The "Hit" entry in onClick is not counted.
    EXPECT_EQ(first.RuntimeEntryCount(), 2u);
    EXPECT_EQ(second.RuntimeEntryCount(), 1u);
    // Run-time entries are not part of the scene's own list.
    EXPECT_EQ(first.onClick.size(), 1u);

    EXPECT_TRUE(PressButtonAt("Canvas/Second"));
    // Second is items[1], so its entry carries 1; First carries 0 and adds that on the next press.
    EXPECT_EQ(store.bought, std::vector<int>{1});
    EXPECT_TRUE(PressButtonAt("Canvas/First"));
    EXPECT_EQ(store.bought, (std::vector<int>{1, 0}));
    // One press of First ran all three sorts of entry: the scene's own, the store's and the
    // listener.
    EXPECT_EQ(probe.calls, std::vector<std::string>{"Hit()"});
    EXPECT_EQ(order, std::vector<std::string>{"listener"});

    // The index each entry carries was fixed when it was added.
    second.AddAction(first.onClick[0]);
    EXPECT_TRUE(second.Press());
    EXPECT_EQ(store.bought, (std::vector<int>{1, 0, 1}));
    // One hit came from pressing First earlier, the other from the entry just copied to Second.
    EXPECT_EQ(probe.calls.size(), 2u);

    // Clears what was added at run time, the store's entry included, but leaves onClick alone. So
    // the next press buys nothing and the count stays 3, while the probe goes from two hits to
    // three.
    first.RemoveAllListeners();
    EXPECT_TRUE(first.Press());
    EXPECT_EQ(store.bought.size(), 3u);
    EXPECT_EQ(probe.calls.size(), 3u);
}

TEST_F(ButtonTest, AnEntryAddedDuringAPressRunsFromTheNextPress) {
    Button& button = MakeButton("B");
    // The listener lengthens the list while that list is being run, so a press must stop at the
    // entries it began with.
    button.AddListener([&] { button.AddAction(ToProbe("Hit")); });
    engine.Step(1.0f / 60);
    EXPECT_TRUE(button.Press());
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_TRUE(button.Press());
    // Exactly one hit: the entry from the first press runs, while the one added during this press
    // waits for the next.
    EXPECT_EQ(probe.calls, std::vector<std::string>{"Hit()"});
}

TEST_F(ButtonTest, BrokenEntriesAreErrorLinesAndTheRestStillRun) {
    Button& button = MakeButton("B");
    PressAction noTarget = ToProbe("Hit");
    noTarget.target.Reset();
    PressAction unknownOp = ToProbe("Explode");
    // AddInt exists, but not for a text. The lookup matches the argument's type as well as the
    // name.
    PressAction wrongArg = ToProbe("AddInt", PressArg::Text);
    PressAction unknownType = ToProbe("Hit");
    unknownType.component = "NoSuchType";
    PressAction absentType = ToProbe("Show");
    // A registered type that the probe's object lacks, which is reported differently from a type
    // nobody knows.
    absentType.component = "PanelGroup";
    PressAction badObjectOp = ToProbe("Destroy");
    // "SceneObject" as the component addresses the target object itself, which has its own set of
    // operations.
    badObjectOp.component = "SceneObject";
    // The good entry comes last, so it runs only if none of the six failures ends the press.
    button.onClick = {noTarget,   unknownOp,   wrongArg,      unknownType,
                      absentType, badObjectOp, ToProbe("Hit")};
    engine.Step(1.0f / 60);
    // The press counts as done even though six of its seven entries failed.
    EXPECT_TRUE(button.Press());
    EXPECT_EQ(probe.calls, std::vector<std::string>{"Hit()"});
    // The texts are compared whole and in list order. Entries are numbered from 0, and the
    // component is shown before the operation only where the entry names one.
    EXPECT_EQ(log.Texts(LogLevel::Error),
              (std::vector<std::string>{
                  "Button \"Canvas/B\": press entry 0 (Hit) has no target",
                  "Button \"Canvas/B\": press entry 1 (Explode): no operation \"Explode\" taking "
                  "no value on \"Probe\"",
                  "Button \"Canvas/B\": press entry 2 (AddInt): no operation \"AddInt\" taking a "
                  "text on \"Probe\"",
                  "Button \"Canvas/B\": press entry 3 (NoSuchType.Hit): unknown component type "
                  "\"NoSuchType\"",
                  "Button \"Canvas/B\": press entry 4 (PanelGroup.Show): \"Probe\" has no "
                  "PanelGroup",
                  "Button \"Canvas/B\": press entry 5 (SceneObject.Destroy): a scene object has "
                  "no operation \"Destroy\" taking no value",
              }));
}

TEST_F(ButtonTest, SceneObjectSetActiveReachesInactiveObjects) {
    SceneObject& panel = scene.CreateObject("Panel");
    // The target is already inactive when the button is pressed, as a closed panel would be, so
    // resolving it must not skip inactive objects.
    panel.SetActive(false);
    Button& button = MakeButton("Open");
    PressAction open;
    open.target = Ref<SceneObject>(panel);
    open.component = "SceneObject";
    open.operation = "SetActive";
    open.argKind = PressArg::Bool;
    open.boolArg = true;
    button.onClick = {open};
    engine.Step(1.0f / 60);
    EXPECT_TRUE(button.Press());
    EXPECT_TRUE(panel.ActiveSelf());
}

TEST_F(ButtonTest, PressListsRoundTripThroughSceneFiles) {
    Button& button = MakeButton("B");
    PressAction a = ToProbe("AddInt", PressArg::Int);
    a.intArg = 3;
    button.onClick = {a};
    const Json written =
        engine::SceneSerializer::WriteObjects(scene, {&canvas, &probe.Object()}, nullptr);
    // Two objects were passed in, yet index 1 is the button: children are written after their
    // parent, so the order is canvas, button, probe.
    const Json& entry = written[1]["components"][0]["fields"]["onClick"][0];
    // Kinds are stored by name, not by number.
    EXPECT_EQ(entry["argKind"], "Int");
    EXPECT_EQ(entry["operation"], "AddInt");

    Scene& copy = engine.NewScene("Copy");
    auto read = engine::SceneSerializer::ReadObjects(copy, written, "ui.json", nullptr, false);
    ASSERT_TRUE(read.Ok()) << read.Error();
    engine.Step(1.0f / 60);
    // The call has to land on the probe in the copy, which shows that the reference was tied to
    // the newly read object and not to the original.
    auto* probeCopy = copy.Find("Probe")->GetComponent<PressProbe>();
    EXPECT_TRUE(PressButtonAt("Canvas/B"));
    EXPECT_EQ(probeCopy->calls, std::vector<std::string>{"AddInt(3)"});

    Json bad = written;
    // "Color" is no argument kind. Reading must fail and name the bad value rather than fall back
    // to some default.
    bad[1]["components"][0]["fields"]["onClick"][0]["argKind"] = "Color";
    Scene& third = engine.NewScene("Third");
    auto failed = engine::SceneSerializer::ReadObjects(third, bad, "ui.json", nullptr, false);
    ASSERT_FALSE(failed.Ok());
    EXPECT_NE(failed.Error().find("unknown value \"Color\""), std::string::npos) << failed.Error();
}

TEST(UiRegistry, EveryComponentRegistersItsFields) {
    // The lists are compared in order, so moving a registration fails here as well as renaming
    // one. Scene files address fields by these names.
    const std::pair<const char*, std::vector<std::string>> expected[] = {
        {"PanelGroup", {"alpha", "interactable", "blocksRaycasts"}},
        {"Canvas", {"sortOrder", "safeArea"}},
        {"Panel", {"modal"}},
        {"LayoutRect", {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta"}},
        {"Image", {"color", "picture", "fillAmount", "raycastTarget"}},
        {"Text", {"text", "color", "fontSize"}},
        {"Button", {"interactable", "onClick"}},
    };
    for (const auto& [type, fields] : expected) {
        SCOPED_TRACE(type);
        const TypeInfo* info = Registry::Find(type);
        ASSERT_NE(info, nullptr);
        std::vector<std::string> names;
        for (const ComponentField* f : info->Fields()) names.push_back(f->name);
        EXPECT_EQ(names, fields);
    }
    // typeid(void) asks for an operation without an argument; the next line asks for one that
    // takes a float.
    EXPECT_NE(Registry::Find("PanelGroup")->FindOperation("Hide", typeid(void)), nullptr);
    EXPECT_NE(Registry::Find("Image")->FindOperation("SetFillAmount", typeid(float)), nullptr);
}

TEST(Image, FillAmountStaysBetweenZeroAndOne) {
    Engine engine;
    CaptureSink log;
    ScopedLogSink attach(log);
    Image& image = engine.ActiveScene().CreateObject("Bar").AddComponent<Image>();
    // Pairs of value set and value read back: -2 rises to 0, 1.5 drops to 1, and both limits pass
    // unchanged.
    const std::pair<float, float> cases[] = {{0.3f, 0.3f}, {-2, 0}, {1.5f, 1}, {1, 1}, {0, 0}};
    for (const auto& [in, out] : cases) {
        image.SetFillAmount(in);
        EXPECT_EQ(image.FillAmount(), out);
    }
    image.SetFillAmount(0.6f);
    // NaN compares false with either limit, so clamping alone would not catch it. The earlier 0.6
    // has to stay, and an error line is logged.
    image.SetFillAmount(std::nanf(""));
    EXPECT_EQ(image.FillAmount(), 0.6f);
    EXPECT_EQ(log.Texts(LogLevel::Error),
              std::vector<std::string>{"Image \"Bar\": fill amount is not a number"});
    // A scene value outside the range reads as its limit.
    image.fillAmount = 4;
    // Writing the field directly bypasses SetFillAmount, so the limit must also be applied on
    // reading.
    EXPECT_EQ(image.FillAmount(), 1);
}

}  // namespace

namespace {

TEST(UiSceneFile, AHandWrittenPressListLoadsAndRuns) {
    Engine engine;
    CaptureSink log;
    ScopedLogSink attach(log);
    // The button targets id 3, which comes later in the array, so references can be tied up only
    // once the objects exist. The second entry leaves out its component.
    const Json objects = Json::parse(R"([
        {"id": 1, "name": "Canvas", "components": [{"type": "Canvas", "fields": {"sortOrder": 1}}]},
        {"id": 2, "name": "Buy", "parent": 1, "components": [
            {"type": "Image", "fields": {"color": [1, 0.5, 0], "fillAmount": 0.5}},
            {"type": "Button", "fields": {"onClick": [
                {"target": 3, "component": "PressProbe", "operation": "AddInt",
                 "argKind": "Int", "intArg": 4},
                {"target": 3, "operation": "Say", "argKind": "Text", "textArg": "bought"}
            ]}}]},
        {"id": 3, "name": "Probe", "components": [{"type": "PressProbe"}]}
    ])");
    auto read = engine::SceneSerializer::ReadObjects(engine.ActiveScene(), objects, "store.json",
                                                     nullptr, true);
    ASSERT_TRUE(read.Ok()) << read.Error();
    engine.Step(1.0f / 60);
    EXPECT_EQ(engine.ActiveScene().Find("Canvas")->GetComponent<Canvas>()->sortOrder, 1);
    const Image* image = engine.ActiveScene().Find("Canvas/Buy")->GetComponent<Image>();
    // The file gives three numbers for the colour, and the missing alpha reads as 1.
    EXPECT_EQ(image->color, (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(image->FillAmount(), 0.5f);
    EXPECT_TRUE(PressButtonAt("Canvas/Buy"));
    EXPECT_EQ(engine.ActiveScene().Find("Probe")->GetComponent<PressProbe>()->calls,
              (std::vector<std::string>{"AddInt(4)", "Say(bought)"}));
    // Checks every level, so even a warning during loading or pressing would fail the test.
    EXPECT_TRUE(log.Entries().empty());
}

}  // namespace
