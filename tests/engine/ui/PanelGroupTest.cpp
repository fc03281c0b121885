/*
 * Checks how nested panel groups combine their alpha and flags, and when a button below them may
 * be pressed. The fixture builds a chain of objects with a group on two levels and a button at the
 * end, whose press list calls a probe. Tests change the state of a group, object or button, press
 * by path or directly, then read the probe's calls and the captured log. A press that went through
 * shows up in the probe, a refused one as a log line with its reason.
 */
#include <gtest/gtest.h>

#include "UiTestProbe.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Widgets.h"

using namespace engine;
using uitest::PressProbe;

namespace {

class PanelGroupTest : public ::testing::Test {
protected:
    Engine engine;
    CaptureSink log;
    // Declared after log so that it is destroyed before the sink it refers to.
    ScopedLogSink attach{log};
    Scene& scene = engine.ActiveScene();

    // Canvas / Outer / Inner / Close, with a group on Outer and on Inner.
    SceneObject& canvas = scene.CreateObject("Canvas");
    SceneObject& outer = scene.CreateObject("Outer", &canvas);
    SceneObject& inner = scene.CreateObject("Inner", &outer);
    SceneObject& closeObject = scene.CreateObject("Close", &inner);
    PanelGroup& outerGroup = outer.AddComponent<PanelGroup>();
    PanelGroup& innerGroup = inner.AddComponent<PanelGroup>();
    Button& button = closeObject.AddComponent<Button>();
    // The probe sits on a root object of its own, so hiding or deactivating the panels cannot
    // affect it.
    PressProbe& probe = scene.CreateObject("Probe").AddComponent<PressProbe>();

    void SetUp() override {
        canvas.AddComponent<Canvas>();
        PressAction hit;
        hit.target = Ref<SceneObject>(probe.Object());
        // The press list finds the operation by this text, so it must match the name under which
        // the probe registers it.
        hit.operation = "Hit";
        button.onClick.push_back(hit);
        engine.Step(1.0f / 60);
    }
};

TEST_F(PanelGroupTest, ShowAndHideSetAllThreeFlags) {
    outerGroup.Hide();
    EXPECT_EQ(outerGroup.alpha, 0);
    EXPECT_FALSE(outerGroup.interactable);
    EXPECT_FALSE(outerGroup.blocksRaycasts);
    outerGroup.Show();
    EXPECT_EQ(outerGroup.alpha, 1);
    EXPECT_TRUE(outerGroup.interactable);
    EXPECT_TRUE(outerGroup.blocksRaycasts);
}

TEST_F(PanelGroupTest, AlphasMultiplyDownTheHierarchy) {
    outerGroup.alpha = 0.5f;
    innerGroup.alpha = 0.4f;
    // The Close object has no group itself and takes the product of those above it: 0.5 * 0.4 =
    // 0.2. The canvas is above both groups and stays at 1.
    EXPECT_FLOAT_EQ(PanelGroup::EffectiveAlpha(closeObject), 0.2f);
    EXPECT_FLOAT_EQ(PanelGroup::EffectiveAlpha(inner), 0.2f);
    EXPECT_FLOAT_EQ(PanelGroup::EffectiveAlpha(outer), 0.5f);
    EXPECT_FLOAT_EQ(PanelGroup::EffectiveAlpha(canvas), 1.0f);
    // A disabled group counts for nothing.
    outerGroup.SetEnabled(false);
    EXPECT_FLOAT_EQ(PanelGroup::EffectiveAlpha(closeObject), 0.4f);
}

struct GroupCase {
    const char* name;
    bool outerInteractable, outerBlocks, innerInteractable, innerBlocks;
    bool pressed;
    const char* why;
};

TEST_F(PanelGroupTest, InheritedFlagsDecideWhetherAPressGoesThrough) {
    // A press needs both flags set on both groups. When both flags are off, the reason given is
    // the one about interactable, as the last case shows.
    const GroupCase cases[] = {
        {"all on", true, true, true, true, true, ""},
        {"outer not interactable", false, true, true, true, false,
         "a panel group is not interactable"},
        {"outer takes no input", true, false, true, true, false, "a panel group takes no input"},
        {"inner not interactable", true, true, false, true, false,
         "a panel group is not interactable"},
        {"inner takes no input", true, true, true, false, false, "a panel group takes no input"},
        {"both off", false, false, false, false, false, "a panel group is not interactable"},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        outerGroup.interactable = c.outerInteractable;
        outerGroup.blocksRaycasts = c.outerBlocks;
        innerGroup.interactable = c.innerInteractable;
        innerGroup.blocksRaycasts = c.innerBlocks;
        // The fixture lives through the whole loop, so the calls and log lines of the previous
        // case must go before this one is counted.
        probe.calls.clear();
        log.Clear();
        EXPECT_EQ(button.CanPress(), c.pressed);
        EXPECT_EQ(button.WhyNotPressable(), c.why);
        EXPECT_EQ(PressButtonAt("Canvas/Outer/Inner/Close"), c.pressed);
        // Counted before the direct press further down, which runs the press list again when it is
        // allowed.
        EXPECT_EQ(probe.calls.size(), c.pressed ? 1u : 0u);
        if (!c.pressed) {
            // Compares the whole list of warnings, so a refused press has to log exactly one line.
            EXPECT_EQ(log.Texts(LogLevel::Warning),
                      std::vector<std::string>{"PressButtonAt \"Canvas/Outer/Inner/Close\": not "
                                               "pressed, " +
                                               std::string(c.why)});
        }
        // A direct press goes through the same checks.
        EXPECT_EQ(button.Press(), c.pressed);
    }
}

TEST_F(PanelGroupTest, HidingTheOuterGroupBlocksAPressAndShowingItAgainRestoresIt) {
    outerGroup.Hide();
    EXPECT_FALSE(PressButtonAt("Canvas/Outer/Inner/Close"));
    EXPECT_TRUE(probe.calls.empty());
    outerGroup.Show();
    EXPECT_TRUE(PressButtonAt("Canvas/Outer/Inner/Close"));
    EXPECT_EQ(probe.calls, std::vector<std::string>{"Hit()"});
}

TEST_F(PanelGroupTest, ADisabledGroupDoesNotBlock) {
    outerGroup.Hide();
    // Hide left both flags off, yet they no longer count once the group is disabled.
    outerGroup.SetEnabled(false);
    EXPECT_TRUE(button.CanPress());
}

TEST_F(PanelGroupTest, ButtonAndObjectStateBlockPresses) {
    struct Case {
        const char* name;
        std::function<void()> apply, undo;
        const char* why;
    };
    // Each case sets up a single obstacle and takes it away again, so that the press after undo
    // proves nothing else was in the way. Deactivating the outer object reaches the button through
    // its parents, and the path lookup must still find the inactive object to give this reason.
    const Case cases[] = {
        {"button not interactable", [&] { button.interactable = false; },
         [&] { button.interactable = true; }, "the button is not interactable"},
        {"button disabled", [&] { button.SetEnabled(false); }, [&] { button.SetEnabled(true); },
         "the button is disabled"},
        {"parent inactive", [&] { outer.SetActive(false); }, [&] { outer.SetActive(true); },
         "the object is not active"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        c.apply();
        EXPECT_FALSE(PressButtonAt("Canvas/Outer/Inner/Close"));
        EXPECT_EQ(
            log.Texts(LogLevel::Warning),
            std::vector<std::string>{"PressButtonAt \"Canvas/Outer/Inner/Close\": not pressed, " +
                                     std::string(c.why)});
        c.undo();
        EXPECT_TRUE(PressButtonAt("Canvas/Outer/Inner/Close"));
    }
    // The probe is not cleared between cases: three refused presses add nothing and the three
    // after undo add one call each.
    EXPECT_EQ(probe.calls.size(), 3u);
}

TEST_F(PanelGroupTest, PressButtonAtReportsMissingObjectsAndButtons) {
    EXPECT_FALSE(PressButtonAt("Canvas/Outer/Nowhere"));
    // This object exists but carries only a group. Both lookup failures are logged as errors,
    // whereas a refused press is a warning.
    EXPECT_FALSE(PressButtonAt("Canvas/Outer"));
    EXPECT_EQ(
        log.Texts(LogLevel::Error),
        (std::vector<std::string>{"PressButtonAt \"Canvas/Outer/Nowhere\": no such object",
                                  "PressButtonAt \"Canvas/Outer\": the object has no button"}));
}

}  // namespace
