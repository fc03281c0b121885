// Open panels: drawn over what they cover, and no tap reaches through them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Widgets.h"

using namespace engine;

namespace {

constexpr Vec2 kScreen{1000, 500};

SceneObject& Place(Scene& scene, const char* name, SceneObject& parent, Vec2 min, Vec2 max) {
    SceneObject& o = scene.CreateObject(name, &parent);
    LayoutRect& r = o.AddComponent<LayoutRect>();
    r.anchorMin = min;
    r.anchorMax = max;
    r.sizeDelta = {0, 0};
    o.AddComponent<Image>();
    return o;
}

// A menu laid out as the shipped ones were: the panels come first in the scene, the row of
// buttons along the bottom after them, so scene order alone drew the row over every panel.
class PanelTest : public ::testing::Test {
public:
    void SetUp() override {
        Scene& scene = engine.ActiveScene();
        SceneObject& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        help = &Place(scene, "Help", canvas, {0.1f, 0.05f}, {0.6f, 0.9f});
        help->AddComponent<Panel>();
        Press(Place(scene, "Close", *help, {0.3f, 0}, {0.7f, 0.2f}), "Help/Close");
        store = &Place(scene, "Store", canvas, {0.4f, 0.3f}, {0.9f, 0.9f});
        store->AddComponent<Panel>().modal = false;
        Press(Place(scene, "Buy", *store, {0.1f, 0.1f}, {0.5f, 0.5f}), "Store/Buy");
        Press(Place(scene, "Reset", canvas, {0.2f, 0}, {0.4f, 0.15f}), "Reset");
        Press(Place(scene, "Exit", canvas, {0.8f, 0}, {1, 0.15f}), "Exit");
        help->SetActive(false);
        store->SetActive(false);
        engine.Step(1.0f / 60);
    }
    void Press(SceneObject& o, std::string name) {
        o.AddComponent<Button>().AddListener([this, name] { pressed.push_back(name); });
    }
    // A tap at a point given in fractions of the screen: what it pressed, if anything.
    std::string Tap(float x, float y) {
        pressed.clear();
        UiInput::ClickAt({x * kScreen.x, y * kScreen.y}, kScreen);
        return pressed.empty() ? "" : pressed.front();
    }
    std::vector<std::string> DrawOrder() {
        std::vector<UiPlacement> drawn;
        UiInput::Layout(engine.ActiveScene(), kScreen, drawn);
        std::vector<std::string> names;
        for (const UiPlacement& p : drawn) names.push_back(p.object->Name());
        return names;
    }
    Engine engine;
    SceneObject* help = nullptr;
    SceneObject* store = nullptr;
    std::vector<std::string> pressed;
};

TEST_F(PanelTest, AnOpenPanelDrawsOverItsSiblingsAndTheLastOpenedOnTop) {
    using V = std::vector<std::string>;
    EXPECT_EQ(DrawOrder(), (V{"Canvas", "Reset", "Exit"}));
    help->SetActive(true);
    EXPECT_EQ(DrawOrder(), (V{"Canvas", "Reset", "Exit", "Help", "Close"}))
        << "children still draw over their panel";
    store->SetActive(true);
    EXPECT_EQ(DrawOrder(), (V{"Canvas", "Reset", "Exit", "Help", "Close", "Store", "Buy"}));
    help->SetActive(false);
    help->SetActive(true);
    EXPECT_EQ(DrawOrder(), (V{"Canvas", "Reset", "Exit", "Store", "Buy", "Help", "Close"}))
        << "opened again, it comes to the top";
}

TEST_F(PanelTest, NoTapReachesThroughAnOpenPanel) {
    struct Case {
        const char* open;  // panels opened, in this order
        float x, y;
        const char* pressed;
    };
    const Case cases[] = {
        {"", 0.22f, 0.07f, "Reset"},
        {"", 0.9f, 0.07f, "Exit"},
        // The modal help covers Reset, and also keeps Exit beside it from being pressed.
        {"H", 0.22f, 0.07f, ""},
        {"H", 0.9f, 0.07f, ""},
        {"H", 0.35f, 0.1f, "Help/Close"},
        // The store takes only the taps on it: Exit beside it is still pressed.
        {"S", 0.9f, 0.07f, "Exit"},
        {"S", 0.8f, 0.8f, ""},
        {"S", 0.5f, 0.4f, "Store/Buy"},
        // The store opened over the help: its button is on top where they overlap, and the
        // help below still swallows the rest.
        {"HS", 0.5f, 0.4f, "Store/Buy"},
        {"HS", 0.9f, 0.07f, ""},
        {"SH", 0.5f, 0.4f, ""},
        {"SH", 0.35f, 0.1f, "Help/Close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("open \"") + c.open + "\" at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        help->SetActive(false);
        store->SetActive(false);
        for (const char* p = c.open; *p; ++p) (*p == 'H' ? help : store)->SetActive(true);
        EXPECT_EQ(Tap(c.x, c.y), c.pressed);
    }
}

TEST_F(PanelTest, APanelLettingTouchesThroughStopsNothing) {
    help->SetActive(true);
    PanelGroup& group = help->AddComponent<PanelGroup>();
    group.Hide();
    EXPECT_EQ(Tap(0.22f, 0.07f), "Reset") << "a hidden group, as while a panel is faded out";
    group.Show();
    EXPECT_EQ(Tap(0.22f, 0.07f), "");
    help->GetComponent<Panel>()->SetEnabled(false);
    EXPECT_EQ(Tap(0.22f, 0.07f), "Reset") << "no longer a panel, it draws in scene order again";
    EXPECT_EQ(Tap(0.9f, 0.07f), "Exit");
}

TEST_F(PanelTest, AScriptedClickThroughAPanelSaysWhatCoversIt) {
    help->SetActive(true);
    CaptureSink log;
    ScopedLogSink attach{log};
    EXPECT_EQ(ClickButtonAt("Canvas/Exit", kScreen), ClickResult::Refused);
    ASSERT_EQ(log.Texts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(log.Texts(LogLevel::Error).front(),
              "click \"Canvas/Exit\": not pressed, covered by \"Canvas/Help\"");
}

}  // namespace

namespace {

// A canvas in the safe area keeps its controls clear of the banner strip and, on a screen longer
// than 16:9, of the cut-out's side margins; what is stretched over it still covers the screen.
TEST(SafeArea, ControlsStayInsideAndBackgroundsCoverTheScreen) {
    struct Case {
        Vec2 screen;
        bool safe;
        ScreenRect corner;  // a 100 by 100 control at the bottom-left corner
    };
    const Case cases[] = {
        {{1280, 720}, true, {{0, 50}, {100, 150}}},
        {{1600, 720}, true, {{48, 50}, {148, 150}}},  // 20:9
        {{1560, 720}, true, {{48, 50}, {148, 150}}},  // 19.5:9
        {{1280, 960}, true, {{0, 50}, {100, 150}}},  // 4:3
        {{1600, 720}, false, {{0, 0}, {100, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y));
        Engine engine;
        Scene& scene = engine.ActiveScene();
        SceneObject& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<Canvas>().safeArea = c.safe;
        SceneObject& corner = scene.CreateObject("Corner", &canvas);
        LayoutRect& r = corner.AddComponent<LayoutRect>();
        r.anchorMin = r.anchorMax = r.pivot = {0, 0};
        SceneObject& inner = scene.CreateObject("Inner", &corner);
        inner.AddComponent<LayoutRect>().sizeDelta = {0, 0};
        inner.GetComponent<LayoutRect>()->anchorMin = {0, 0};
        inner.GetComponent<LayoutRect>()->anchorMax = {1, 1};
        SceneObject& back = scene.CreateObject("Background", &canvas);
        LayoutRect& b = back.AddComponent<LayoutRect>();
        b.anchorMin = {0, 0};
        b.anchorMax = {1, 1};
        b.sizeDelta = {0, 0};
        EXPECT_EQ(LayoutRect::OnScreen(corner, c.screen), c.corner);
        EXPECT_EQ(LayoutRect::OnScreen(inner, c.screen), c.corner) << "its children follow it";
        EXPECT_EQ(LayoutRect::OnScreen(back, c.screen), (ScreenRect{{0, 0}, c.screen}));
    }
}

}  // namespace
