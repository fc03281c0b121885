// A touch-input button (the F key, the right trigger) pressing the on-screen button it stands for.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/ButtonShortcut.h"
#include "engine/input/TouchInput.h"
#include "engine/ui/Widgets.h"

using namespace engine;

namespace {

// Builds a button under a panel group, with a modal dialog beside it. Members are public because
// the case lambdas reach them through a ButtonShortcutTest reference, which protected access would
// refuse to the derived TEST_F class.
class ButtonShortcutTest : public ::testing::Test {
public:
    void SetUp() override {
        Scene& scene = engine.ActiveScene();
        SceneObject& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        controls = &scene.CreateObject("Controls", &canvas);
        group = &controls->AddComponent<PanelGroup>();
        SceneObject& fire = scene.CreateObject("Fire", controls);
        fire.AddComponent<LayoutRect>();
        fire.AddComponent<Image>();
        // Presses are counted at the button's own listener, so a shortcut that did not reach the
        // button would count as none.
        fire.AddComponent<Button>().AddListener([this] { ++presses; });
        fire.AddComponent<ButtonShortcut>();
        cover = &scene.CreateObject("Dialog", &canvas);
        // A small dialog in a corner: being modal, it still keeps the button from a tap.
        LayoutRect& corner = cover->AddComponent<LayoutRect>();
        corner.anchorMin = corner.anchorMax = {0, 0};
        corner.sizeDelta = {10, 10};
        cover->AddComponent<Image>();
        cover->AddComponent<Panel>();
        // Built but inactive, so it blocks nothing until a case shows it.
        cover->SetActive(false);
        Frame();
    }
    void Frame() { engine.Step(1.0f / 60); }
    // Presses made by holding "Fire" for three frames and letting go.
    int PressesOfOneHold() {
        presses = 0;
        TouchInput::SetButtonHeld("Fire", true);
        // Three frames held, so a shortcut that fired on every held frame would give 3 rather than
        // 1.
        Frame();
        Frame();
        Frame();
        TouchInput::SetButtonHeld("Fire", false);
        // The release needs a step to be sampled, or the next case would start with the button
        // still held.
        Frame();
        return presses;
    }

    Engine engine;
    SceneObject* controls = nullptr;
    SceneObject* cover = nullptr;
    PanelGroup* group = nullptr;
    int presses = 0;
};

TEST_F(ButtonShortcutTest, AHoldPressesTheButtonOnceOnlyWhereATapWould) {
    struct Case {
        const char* name;
        std::function<void(ButtonShortcutTest&)> arrange;
        int presses;
    };
    const Case cases[] = {
        {"on screen", [](ButtonShortcutTest&) {}, 1},
        {"its control set hidden", [](ButtonShortcutTest& t) { t.group->alpha = 0; }, 0},
        {"its control set not interactable",
         [](ButtonShortcutTest& t) { t.group->interactable = false; }, 0},
        {"under a modal panel", [](ButtonShortcutTest& t) { t.cover->SetActive(true); }, 0},
        {"switched off", [](ButtonShortcutTest& t) { t.controls->SetActive(false); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the group, the dialog and the controls are set back
        // before the next change is made. Otherwise the group hidden by the second case could make
        // later ones read 0 for the wrong reason.
        group->Show();
        cover->SetActive(false);
        controls->SetActive(true);
        c.arrange(*this);
        EXPECT_EQ(PressesOfOneHold(), c.presses);
    }
}

}  // namespace
