// Taps and scripted clicks: one hit test, where the user interface is laid out.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Widgets.h"

using namespace engine;

namespace {

// The centre, where the button sits, is {400, 300}.
constexpr Vec2 kScreen{800, 600};

// A canvas with a button at its centre; `panel` is a full-screen image over it when shown.
SceneObject& MakeMenu(Scene& scene, std::vector<std::string>& pressed) {
    // The listener keeps references to both arguments, so they must outlive any press of the
    // button. It records the scene's name, which tells whose button ran when several menus share
    // one list.
    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    SceneObject& play = scene.CreateObject("Play", &canvas);
    play.AddComponent<LayoutRect>();
    play.AddComponent<Image>();
    play.AddComponent<Button>().AddListener(
        [&pressed, &scene] { pressed.push_back(scene.Name()); });
    // Made after Play under the same parent, so it lies on top of the button once it is active.
    SceneObject& panel = scene.CreateObject("Panel", &canvas);
    LayoutRect& full = panel.AddComponent<LayoutRect>();
    // Anchors at opposite corners with no extra size stretch the panel over the whole screen,
    // whatever its dimensions.
    full.anchorMin = {0, 0};
    full.anchorMax = {1, 1};
    full.sizeDelta = {0, 0};
    panel.AddComponent<Image>();
    panel.SetActive(false);
    return canvas;
}

// The members are public because the case lambdas reach them through a ClickTest reference, which
// C++ does not allow for protected members from a derived test class.
class ClickTest : public ::testing::Test {
public:
    void SetUp() override {
        MakeMenu(engine.ActiveScene(), pressed);
        engine.Step(1.0f / 60);
    }
    // The result is a reference, so the path must name an object that exists in the active scene.
    SceneObject& Find(const char* path) {
        SceneObject* o = FindAtPath(engine.ActiveScene(), path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    Engine engine;
    CaptureSink log;
    ScopedLogSink attach{log};
    std::vector<std::string> pressed;
};

TEST_F(ClickTest, AClickPressesOnlyWhatATapWouldAndSaysWhyNot) {
    struct Case {
        const char* name;
        // Gets the fixture as a parameter, so the arrangement is made on the menu built for that
        // case and not on an earlier one.
        std::function<void(ClickTest&)> arrange;
        ClickResult result;
        const char* error;  // the one error line, or null
    };
    const Case cases[] = {
        {"drawn and uncovered", [](ClickTest&) {}, ClickResult::Pressed, nullptr},
        {"under an open panel", [](ClickTest& t) { t.Find("Canvas/Panel").SetActive(true); },
         ClickResult::Refused, "click \"Canvas/Play\": not pressed, covered by \"Canvas/Panel\""},
        {"behind a modal canvas",
         [](ClickTest& t) {
             Scene& scene = t.engine.ActiveScene();
             SceneObject& modal = scene.CreateObject("Modal");
             // The higher order puts this canvas above the menu, so its image is hit first.
             modal.AddComponent<Canvas>().sortOrder = 5;
             SceneObject& shade = scene.CreateObject("Shade", &modal);
             LayoutRect& r = shade.AddComponent<LayoutRect>();
             // At the centre of the screen this spans x 200 to 600 and y 100 to 500, enough to
             // cover the middle of the button.
             r.sizeDelta = {400, 400};
             shade.AddComponent<Image>();
         },
         ClickResult::Refused, "click \"Canvas/Play\": not pressed, covered by \"Modal/Shade\""},
        {"not drawn", [](ClickTest& t) { t.Find("Canvas/Play").SetActive(false); },
         ClickResult::Refused, "click \"Canvas/Play\": not pressed, it is not drawn"},
        {"without an image",
         [](ClickTest& t) { t.Find("Canvas/Play").GetComponent<Image>()->raycastTarget = false; },
         ClickResult::Refused, "click \"Canvas/Play\": not pressed, no image of it takes a touch"},
        {"not interactable",
         [](ClickTest& t) { t.Find("Canvas/Play").GetComponent<Button>()->interactable = false; },
         ClickResult::Refused,
         "click \"Canvas/Play\": not pressed, the button is not interactable"},
        {"an invisible panel that takes input",
         [](ClickTest& t) {
             SceneObject& panel = t.Find("Canvas/Panel");
             panel.SetActive(true);
             panel.AddComponent<PanelGroup>().alpha = 0;  // fading in: not drawn, yet catching
         },
         ClickResult::Refused, "click \"Canvas/Play\": not pressed, covered by \"Canvas/Panel\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh menu for each case, since the arrangements switch objects off and change flags
        // that would otherwise carry over.
        engine.NewScene("Menu");
        MakeMenu(engine.ActiveScene(), pressed);
        pressed.clear();
        log.Clear();
        c.arrange(*this);
        EXPECT_EQ(ClickButtonAt("Canvas/Play", kScreen), c.result);
        // The listener's record is checked as well as the result, so a refused click that still
        // ran the button would be caught.
        EXPECT_EQ(pressed.size(), c.result == ClickResult::Pressed ? 1u : 0u);
        EXPECT_EQ(log.Texts(LogLevel::Error),
                  c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    }
}

TEST_F(ClickTest, APathThatNamesNoButtonIsLeftToTheCaller) {
    EXPECT_EQ(ClickButtonAt("Canvas/Nowhere", kScreen), ClickResult::NoButton);
    // This object exists but has no button, and is answered like a path that leads nowhere.
    // Neither logs an error.
    EXPECT_EQ(ClickButtonAt("Canvas", kScreen), ClickResult::NoButton);
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

TEST_F(ClickTest, AClickLaysTheInterfaceOutOnTheScreenItIsGiven) {
    // The button sits in the top-right corner; the panel is 900 pixels wide from the left edge.
    LayoutRect& play = *Find("Canvas/Play").GetComponent<LayoutRect>();
    play.anchorMin = play.anchorMax = play.pivot = {1, 1};
    SceneObject& panel = Find("Canvas/Panel");
    panel.SetActive(true);
    LayoutRect& left = *panel.GetComponent<LayoutRect>();
    // Both horizontal anchors are now 0, so the width comes from sizeDelta alone, while the height
    // still follows the screen.
    left.anchorMax = {0, 1};
    left.pivot = {0, 0.5f};
    left.sizeDelta = {900, 0};
    // On a screen 800 wide the 900-pixel panel covers the corner button. At 1280 it ends at x 900
    // and leaves the right side free, so the same click goes through.
    EXPECT_EQ(ClickButtonAt("Canvas/Play", kScreen), ClickResult::Refused);
    EXPECT_EQ(ClickButtonAt("Canvas/Play", {1280, 600}), ClickResult::Pressed);
    EXPECT_EQ(pressed.size(), 1u);
}

TEST_F(ClickTest, ATapPressesTheButtonItWentDownOnWhenLetGoOverIt) {
    const Vec2 centre = kScreen * 0.5f;
    UiTaps taps;
    const Scene& scene = engine.ActiveScene();
    ASSERT_TRUE(taps.Down(1, scene, centre, kScreen));
    // Letting go away from the button gives no press, and the same finger can then start a new
    // tap.
    EXPECT_EQ(taps.Up(1, scene, {5, 5}, kScreen), nullptr) << "let go elsewhere";
    ASSERT_TRUE(taps.Down(1, scene, centre, kScreen));
    ASSERT_TRUE(taps.Down(2, scene, centre, kScreen));
    EXPECT_EQ(taps.Up(3, scene, centre, kScreen), nullptr) << "another finger";
    Button* button = taps.Up(1, scene, centre, kScreen);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(&button->Object(), &Find("Canvas/Play"));
    // Finger 1 has finished and finger 3 never went down, so only finger 2's tap is still held.
    EXPECT_EQ(taps.Count(), 1u);
    EXPECT_FALSE(taps.Down(4, scene, {5, 5}, kScreen)) << "no button there";
}

TEST_F(ClickTest, ATapStraddlingASceneSwitchPressesNothing) {
    const Vec2 centre = kScreen * 0.5f;
    UiTaps taps;
    ASSERT_TRUE(taps.Down(-1, engine.ActiveScene(), centre, kScreen));
    // The next scene has its own button in the same place, maybe at the same address.
    auto next = std::make_unique<Scene>("Next");
    MakeMenu(*next, pressed);
    engine.SetActiveScene(std::move(next));
    engine.Step(1.0f / 60);
    // Shows that a button really is under the finger in the new scene, so the null below comes
    // from the switch and not from a missed hit.
    ASSERT_NE(UiInput::ButtonAt(engine.ActiveScene(), centre, kScreen), nullptr);
    EXPECT_EQ(taps.Up(-1, engine.ActiveScene(), centre, kScreen), nullptr);
    // Both menus write to this one list, so empty means neither scene's button ran.
    EXPECT_TRUE(pressed.empty());
}

}  // namespace
