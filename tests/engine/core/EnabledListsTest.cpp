// The view's camera and the visibility checks keep lists of enabled components instead of
// scanning the scene by type every frame; whatever happens to the scene, the lists must hold
// what the scan finds, in the scan's order.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "Recorder.h"
#include "engine/core/Camera.h"
#include "engine/core/Registry.h"
#include "engine/core/Renderable.h"
#include "engine/core/Scene.h"

using namespace engine;
using enginetest::Events;

namespace {

// Runs the test's action in the middle of the frame, between the per-frame calls.
class Midframe : public Component {
public:
    static std::function<void()>& Action() {
        static std::function<void()> action;
        return action;
    }
    void OnUpdate() override {
        if (auto action = std::exchange(Action(), nullptr)) action();
    }
};

// Tells the test when its object comes into view, and may change the scene right then.
class Seen : public Component {
public:
    std::function<void()> onVisible;
    void OnBecameVisible() override {
        Events().push_back(Object().Name() + " visible");
        if (auto action = std::exchange(onVisible, nullptr)) action();
    }
    void OnBecameInvisible() override { Events().push_back(Object().Name() + " invisible"); }
};

const bool kRegistered =
    Registry::Component<Midframe>("ListsMidframe") && Registry::Component<Seen>("ListsSeen");

// What the scene's lookup by type gives, enabled and active only.
template <class T>
std::vector<T*> Scanned(const Scene& scene) {
    std::vector<T*> out;
    for (T* c : scene.FindComponents<T>())
        if (c->IsActiveAndEnabled()) out.push_back(c);
    return out;
}

Camera* ScannedView(const Scene& scene) {
    Camera* best = nullptr;
    for (Camera* c : Scanned<Camera>(scene))
        if (!best || c->depth > best->depth) best = c;
    return best;
}

class EnabledLists : public enginetest::EngineTest {
protected:
    EnabledLists() {
        scene().CreateObject("frame").AddComponent<Midframe>();
        // The later camera's component comes first in the scene's order, although its
        // object was made second.
        Camera& b = second.AddComponent<Camera>();
        Camera& a = first.AddComponent<Camera>();
        a.depth = b.depth = 2;
        for (SceneObject* o : {&first, &second, &third}) {
            o->AddComponent<Renderable>();
            o->SetPosition({0, 0, 10});
        }
    }
    void ExpectAsScanned(const char* what) {
        const auto* visibility = scene().GetSystem<VisibilitySystem>();
        ASSERT_NE(visibility, nullptr);
        EXPECT_EQ(visibility->Renderables(), Scanned<Renderable>(scene())) << what;
        EXPECT_EQ(Camera::Current(), ScannedView(scene())) << what;
    }
    SceneObject& first = scene().CreateObject("first");
    SceneObject& second = scene().CreateObject("second");
    SceneObject& third = scene().CreateObject("third");
};

TEST_F(EnabledLists, HoldWhatTheScanFindsInItsOrder) {
    SceneObject* late = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"as made", [] {}},
        {"deactivated", [&] { second.SetActive(false); }},
        {"reactivated: back in its place, not at the end", [&] { second.SetActive(true); }},
        {"disabled and enabled again",
         [&] {
             first.GetComponent<Camera>()->SetEnabled(false);
             first.GetComponent<Renderable>()->SetEnabled(false);
             first.GetComponent<Camera>()->SetEnabled(true);
         }},
        {"reparented under an inactive object",
         [&] {
             third.SetActive(false);
             first.SetParent(&third);
         }},
        {"reparenting keeps the order", [&] { third.SetActive(true); }},
        {"a parent reparented under its child's sibling", [&] { third.SetParent(&second); }},
        {"and back to the root", [&] { third.SetParent(nullptr); }},
        {"added at run time to the first object: after the others",
         [&] {
             first.GetComponent<Renderable>()->SetEnabled(true);
             first.AddComponent<Camera>().depth = 2;
             first.AddComponent<Renderable>();
         }},
        {"made and destroyed in the middle of a frame",
         [&] {
             Midframe::Action() = [&] {
                 late = &scene().CreateObject("late");
                 late->AddComponent<Camera>().depth = 3;
                 late->AddComponent<Renderable>();
                 scene().Destroy(second);
             };
             engine.Step(0.01f);
         }},
        {"a copy, made with activation held", [&] { scene().Instantiate(*late); }},
        {"destroyed", [&] { scene().Destroy(*late); }},
        {"a component destroyed alone", [&] { scene().Destroy(*first.GetComponent<Camera>()); }},
    };
    for (const Step& s : steps) {
        s.change();
        ExpectAsScanned(s.what);
        engine.Step(0.01f);
        ExpectAsScanned(s.what);
    }
}

// Visibility callbacks that change the scene take effect the way they did while the scene was
// scanned once at the start of the rendering phase: what is disabled is skipped, what is
// made or enabled is checked from the next frame, what is destroyed goes at the end of it.
TEST_F(EnabledLists, ChangesMadeByVisibilityCallbacksWaitForTheNextFrame) {
    scene().CreateObject("camera").AddComponent<Camera>().depth = 5;
    auto& a = first.AddComponent<Seen>();
    second.AddComponent<Seen>();
    third.AddComponent<Seen>();
    a.onVisible = [&] {
        third.GetComponent<Renderable>()->SetEnabled(false);
        SceneObject& late = scene().CreateObject("late");
        late.AddComponent<Renderable>();
        late.AddComponent<Seen>();
        late.SetPosition({0, 0, 10});
        scene().Destroy(second);
    };
    engine.Step(0.01f);
    EXPECT_EQ(TakeEvents(),
              (std::vector<std::string>{"first visible", "second visible", "second invisible"}));
    engine.Step(0.01f);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"late visible"});
    third.GetComponent<Renderable>()->SetEnabled(true);
    engine.Step(0.01f);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"third visible"});
    ExpectAsScanned("after the callbacks");
}

}  // namespace
