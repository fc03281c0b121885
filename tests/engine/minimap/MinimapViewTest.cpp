#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/minimap/MinimapView.h"

using namespace engine;

namespace {

// Without a view the minimap shows; with views, only while one is live; a view that goes takes
// its vote with it.
TEST(MinimapView, ShowsWhileAViewIsLiveOrWhenThereIsNone) {
    Engine engine;
    Scene& scene = engine.ActiveScene();
    EXPECT_TRUE(MinimapView::Shown());
    SceneObject& first = scene.CreateObject("MiniMap");
    first.AddComponent<MinimapView>();
    SceneObject& second = scene.CreateObject("OtherMap");
    second.AddComponent<MinimapView>();
    engine.Step(1.0f / 60);
    EXPECT_TRUE(MinimapView::Shown());
    first.SetActive(false);
    EXPECT_TRUE(MinimapView::Shown());
    second.SetActive(false);
    EXPECT_FALSE(MinimapView::Shown());
    first.SetActive(true);
    EXPECT_TRUE(MinimapView::Shown());
    scene.Destroy(first);
    engine.Step(1.0f / 60);
    EXPECT_FALSE(MinimapView::Shown());  // the other is still there, switched off
    scene.Destroy(second);
    engine.Step(1.0f / 60);
    EXPECT_TRUE(MinimapView::Shown());
}

}  // namespace
