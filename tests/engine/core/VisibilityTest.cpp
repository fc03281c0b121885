/*
 * Checks when an object with a renderable is told that it entered or left the view. A component on
 * the target appends a word to the shared event list in each callback. The tests move, turn,
 * disable or deactivate something, usually step the engine, and then compare what TakeEvents
 * returns. Taking the events also empties the list, so a later check sees just what happened since
 * the previous one.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/Camera.h"
#include "engine/core/Registry.h"
#include "engine/core/Renderable.h"

using namespace engine;
using enginetest::Events;

namespace {

class Watcher : public Component {
public:
    void OnBecameVisible() override { Events().push_back("visible"); }
    void OnBecameInvisible() override { Events().push_back("invisible"); }
};
const bool kRegistered = Registry::Component<Watcher>("VisibilityWatcher");

class Visibility : public enginetest::EngineTest {
protected:
    Visibility() {
        cameraObject.SetTag("MainCamera");
        cameraObject.AddComponent<Camera>();
        target.AddComponent<Renderable>();
        target.AddComponent<Watcher>();
    }
    SceneObject& cameraObject = scene().CreateObject("camera");
    SceneObject& target = scene().CreateObject("target");
};

TEST_F(Visibility, ObjectsAreToldWhenTheyEnterAndLeaveTheMainCameraView) {
    // The camera looks along +z; the target starts behind it.
    target.SetPosition({0, 0, -10});
    // An object that starts out of view gets no "invisible" event: the callbacks report changes,
    // not the initial state.
    engine.Step(0.01f);
    EXPECT_TRUE(TakeEvents().empty());
    target.SetPosition({0, 0, 10});
    engine.Step(0.01f);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"visible"});
    engine.Step(0.01f);
    EXPECT_TRUE(TakeEvents().empty());  // told once per change
    // Half a turn about y makes the camera look along -z, which puts the target at z = 10 behind
    // it.
    cameraObject.SetRotation(Euler(0, 180, 0));
    engine.Step(0.01f);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"invisible"});
}

TEST_F(Visibility, NothingIsVisibleWithoutAMainCameraOrWhenDisabled) {
    target.SetPosition({0, 0, 10});
    engine.Step(0.01f);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"visible"});
    target.GetComponent<Renderable>()->SetEnabled(false);
    // No step comes before this check: disabling reports at once, while enabling again is reported
    // by the next step.
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"invisible"});
    target.GetComponent<Renderable>()->SetEnabled(true);
    engine.Step(0.01f);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"visible"});
    cameraObject.SetActive(false);
    engine.Step(0.01f);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"invisible"});
}

}  // namespace

namespace {

TEST_F(Visibility, TheCameraOfHighestDepthDecidesWhatIsSeen) {
    target.SetPosition({0, 0, 10});
    engine.Step(0.01f);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"visible"});
    // A second camera looking away, above the main one: the target leaves the view.
    SceneObject& rear = scene().CreateObject("rear");
    rear.SetRotation(Euler(0, 180, 0));
    rear.AddComponent<Camera>().depth = 1;
    engine.Step(0.01f);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"invisible"});
    // The tagged camera stays the main one although the deeper camera now decides what is visible.
    EXPECT_EQ(Camera::Main(), cameraObject.GetComponent<Camera>());
    rear.SetActive(false);  // switching back by deactivating it
    engine.Step(0.01f);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"visible"});
}

}  // namespace
