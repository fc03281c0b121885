// What the window draws, worked out without a GL context: shapes and the UI draw list.
#include <gtest/gtest.h>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/ShapeMesh.h"
#include "engine/render/UiDrawList.h"
#include "engine/render/UiTextMetrics.h"
#include "engine/ui/Widgets.h"

using namespace engine;
using engine::render::BuildUiDrawList;
using engine::render::ShapeInstance;
using engine::render::UiDrawItem;

namespace {

// Each test gets its own engine. The scene reference is bound once, when the fixture is built, so
// it must be declared after the engine and does not follow a later change of active scene.
class RenderModelTest : public ::testing::Test {
protected:
    Engine engine;
    Scene& scene = engine.ActiveScene();

    // Returns the object rather than the image, so a test can go on to add a group, a button or
    // children, or switch it off.
    SceneObject& Panel(const std::string& name, SceneObject* parent, Color colour) {
        SceneObject& o = scene.CreateObject(name, parent);
        o.AddComponent<Image>().color = colour;
        return o;
    }
};

TEST_F(RenderModelTest, CapsuleIsACylinderBetweenTwoHalfSpheresAndInactiveShapesAreLeftOut) {
    SceneObject& robot = scene.CreateObject("Robot");
    robot.SetPosition({1, 0, 0});
    auto* capsule = &robot.AddComponent<Renderable>();
    capsule->shape = RenderShape::Capsule;
    // One wide and three tall, centred at y 1.5, so the capsule stands on y 0. Its round ends have
    // radius 0.5, which leaves a middle of 3 - 1 = 2 running from y 0.5 to y 2.5.
    capsule->size = {1, 3, 1};
    capsule->center = {0, 1.5f, 0};
    SceneObject& hidden = scene.CreateObject("Hidden");
    hidden.AddComponent<Renderable>();
    // Two separate ways to be left out: this one switches off the object, the next only its
    // component.
    hidden.SetActive(false);
    SceneObject& off = scene.CreateObject("Off");
    off.AddComponent<Renderable>().SetEnabled(false);

    std::vector<ShapeInstance> shapes;
    render::CollectShapes(scene, nullptr, shapes);
    // One capsule gives three instances. The check is an ASSERT because the lines below index the
    // vector and would read past its end if it were shorter.
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].shape, RenderShape::Cylinder);
    EXPECT_FLOAT_EQ(shapes[0].model[1][1], 2.0f);  // height 3 less one diameter
    EXPECT_EQ(shapes[1].shape, RenderShape::Sphere);
    EXPECT_EQ(shapes[2].shape, RenderShape::Sphere);
    // The ends sit one half of the middle above and below the centre.
    EXPECT_FLOAT_EQ(shapes[1].model[3][1], 0.5f);
    EXPECT_FLOAT_EQ(shapes[2].model[3][1], 2.5f);
    // The x comes from the robot's position, which shows that the object's place is combined with
    // the shape's own centre.
    EXPECT_FLOAT_EQ(shapes[2].model[3][0], 1.0f);
}

TEST_F(RenderModelTest, OnlyWhatTheCameraSeesIsCollectedWithACamera) {
    SceneObject& eye = scene.CreateObject("Camera");
    // The camera keeps its default pose, so the test also fixes that an unturned camera looks
    // along +z.
    auto* camera = &eye.AddComponent<Camera>();
    scene.CreateObject("Ahead").AddComponent<Renderable>();
    scene.Find("Ahead")->SetPosition({0, 0, 10});
    scene.CreateObject("Behind").AddComponent<Renderable>();
    scene.Find("Behind")->SetPosition({0, 0, -10});
    std::vector<ShapeInstance> shapes;
    render::CollectShapes(scene, camera, shapes);
    ASSERT_EQ(shapes.size(), 1u);
    // Only a z of 10 tells the two apart, since both objects carry the same default shape.
    EXPECT_FLOAT_EQ(shapes[0].model[3][2], 10.0f);
}

TEST_F(RenderModelTest, DrawnViewPutsPlusXOnTheRight) {
    SceneObject& eye = scene.CreateObject("Camera");
    auto* camera = &eye.AddComponent<Camera>();
    // A point five ahead and one to the right. The matrix has to turn +z ahead into -z ahead
    // without mirroring x; a plain half turn about y would negate both and fail the first check.
    const Vec4 right = camera->DrawnViewMatrix() * Vec4(1, 0, 5, 1);
    EXPECT_GT(right.x, 0);
    EXPECT_LT(right.z, 0);  // in front: GL views look down -z
}

TEST_F(RenderModelTest, UiDrawsCanvasesBySortOrderWithGroupOpacityAndSkipsWhatIsHidden) {
    SceneObject& top = scene.CreateObject("Top");
    // The canvas made first has the higher order, so drawing in creation order would put "Over"
    // first and fail.
    top.AddComponent<Canvas>().sortOrder = 5;
    SceneObject& bottom = scene.CreateObject("Bottom");
    bottom.AddComponent<Canvas>().sortOrder = 1;
    Panel("Over", &top, Color::Red());
    SceneObject& faded = Panel("Faded", &bottom, Color::Green());
    // The group's 0.5 has to reach both the image on the same object and the label below it,
    // giving each an alpha of 1 * 0.5.
    faded.AddComponent<PanelGroup>().alpha = 0.5f;
    auto* label = &scene.CreateObject("Label", &faded).AddComponent<Text>();
    label->text = "Go";
    label->fontSize = 30;
    SceneObject& gone = Panel("Gone", &bottom, Color::White());
    // A hidden group takes its whole subtree with it, so neither this panel nor the child added
    // next may appear.
    gone.AddComponent<PanelGroup>().Hide();
    Panel("Child of gone", &gone, Color::White());
    Panel("Inactive", &bottom, Color::White()).SetActive(false);
    scene.CreateObject("Empty text", &bottom).AddComponent<Text>();

    const auto items = BuildUiDrawList(scene, {1280, 720});
    // Seven objects could draw something; what remains is the faded panel, its label right after
    // it, then the panel of the higher canvas.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].object->Name(), "Faded");
    EXPECT_FLOAT_EQ(items[0].color.a, 0.5f);
    EXPECT_EQ(items[1].kind, UiDrawItem::Kind::Text);
    EXPECT_EQ(items[1].text, "Go");
    EXPECT_FLOAT_EQ(items[1].color.a, 0.5f);
    EXPECT_FLOAT_EQ(items[1].fontSize, 30);
    EXPECT_EQ(items[2].object->Name(), "Over");
}

// A button that cannot be pressed draws greyed, with its label, whichever flag stops it.
TEST_F(RenderModelTest, AButtonThatCannotBePressedLooksIt) {
    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    // The group sits on the canvas, so it covers the backdrop as well as the button. That the
    // backdrop stays red shows greying is tied to buttons, not to everything in the group.
    PanelGroup& group = canvas.AddComponent<PanelGroup>();
    SceneObject& play = Panel("Play", &canvas, Color{0.2f, 0.8f, 0.3f, 1});
    Button& button = play.AddComponent<Button>();
    Text& label = scene.CreateObject("Label", &play).AddComponent<Text>();
    label.text = "PLAY";
    Panel("Backdrop", &canvas, Color::Red());  // not a button: never greyed
    // Builds the draw list afresh on each call, so it reflects the flags as they are then. The
    // order is button, label, backdrop.
    const auto colours = [&] {
        std::vector<Color> out;
        for (const UiDrawItem& item : BuildUiDrawList(scene, {1280, 720}))
            out.push_back(item.color);
        return out;
    };
    const std::vector<Color> live = colours();
    ASSERT_EQ(live.size(), 3u);
    EXPECT_EQ(live[0], (Color{0.2f, 0.8f, 0.3f, 1}));
    EXPECT_EQ(live[1], Color::White());
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "not interactable" : "in a group that is not");
        // Both flags are written on every pass, so exactly one is false at a time: the button's on
        // pass 0, the group's on pass 1.
        button.interactable = way != 0;
        group.interactable = way == 0;
        const std::vector<Color> dead = colours();
        ASSERT_EQ(dead.size(), 3u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_LT(dead[static_cast<std::size_t>(i)].a, 1.0f);
            // The live button has red 0.2 and green 0.8, so equal channels prove it lost its
            // colour. A white label passes this anyway, which is why its brightness is checked
            // separately.
            EXPECT_FLOAT_EQ(dead[static_cast<std::size_t>(i)].r,
                            dead[static_cast<std::size_t>(i)].g)
                << "grey";
        }
        EXPECT_LT(dead[1].r, 1.0f) << "the label is dimmed too";
        EXPECT_EQ(dead[2], Color::Red());
    }
}

TEST_F(RenderModelTest, LayoutRectsAnchorToTheScreenAndFillIsLimited) {
    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    SceneObject& corner = Panel("Corner", &canvas, Color::White());
    auto* rect = &corner.AddComponent<LayoutRect>();
    // Both anchors and the pivot at {1, 1} pin the panel's own top-right corner to the screen's.
    // The offset moves that corner to 1280 - 10 = 1270 and 720 - 10 = 710, and the size takes the
    // other corner to 1170 and 660, with y growing upwards.
    rect->anchorMin = rect->anchorMax = {1, 1};
    rect->pivot = {1, 1};
    rect->anchoredPosition = {-10, -10};
    rect->sizeDelta = {100, 50};
    corner.GetComponent<Image>()->fillAmount = 3;
    const auto items = BuildUiDrawList(scene, {1280, 720});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].rect, (ScreenRect{{1170, 660}, {1270, 710}}));
    EXPECT_FLOAT_EQ(items[0].fill, 1.0f);
}

TEST(UiScale, PhoneLayoutsFitAnyWindow) {
    // The scale is the smaller of width / 1280 and height / 720, and the layout is the window
    // divided by it. For 640 x 720 that is min(0.5, 1) = 0.5, hence 1280 x 1440. An empty window
    // gets scale 1, so nothing is divided by zero.
    const struct {
        Vec2 window;
        float scale;
        Vec2 layout;
    } cases[] = {{{1280, 720}, 1, {1280, 720}},
                 {{2560, 1440}, 2, {1280, 720}},
                 {{640, 720}, 0.5f, {1280, 1440}},  // narrow: the width decides
                 {{0, 0}, 1, {0, 0}}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(render::UiScale(c.window), c.scale) << c.window.x;
        EXPECT_EQ(render::LayoutScreen(c.window), c.layout) << c.window.x;
    }
}

TEST(ShapeMesh, ColliderTrianglesOutsideTheVerticesAreLeftOut) {
    const std::vector<Vec3> v = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    // Only the first triple survives: 7 is past the three vertices, -1 is negative, and the last
    // two indices do not make a whole triangle.
    const auto mesh = render::FromTriangles(v, {0, 1, 2, 0, 1, 7, 2, -1, 0, 1, 2});
    ASSERT_EQ(mesh.indices.size(), 3u);
    EXPECT_NEAR(mesh.vertices[0].normal.y, 1.0f, 1e-6f);  // counter-clockwise from above
    for (const auto& unit : {render::UnitBox(), render::UnitSphere(), render::UnitCylinder()}) {
        // Every triangle of a closed unit shape faces outward.
        for (std::size_t t = 0; t < unit.indices.size(); t += 3) {
            const Vec3 a = unit.vertices[unit.indices[t]].position;
            const Vec3 b = unit.vertices[unit.indices[t + 1]].position;
            const Vec3 c = unit.vertices[unit.indices[t + 2]].position;
            const Vec3 n = Cross(b - a, c - a);
            // A triangle squeezed to no area has no usable normal, so its direction cannot be
            // tested.
            if (Length(n) < 1e-7f) continue;  // the sphere's poles
            // The centroid serves as the outward direction, which holds for a convex shape with
            // the origin inside it.
            EXPECT_GT(Dot(n, (a + b + c) / 3.0f), 0) << t;
        }
    }
}

}  // namespace

namespace {

// Labels measured as drawn: wrapped at the box, a word too long for it wider than the box.
TEST(UiTextMetrics, MeasuresWrappedLabelsInTheShippedFont) {
    const engine::render::UiTextMetrics metrics;
    ASSERT_TRUE(metrics.Ok());
    const Vec2 word = metrics.Measure("PLAY", 24, 400);
    EXPECT_GT(word.x, 30);
    EXPECT_LT(word.x, 100);
    // A box of 2000 keeps the sentence on one line, which gives the height of a single line to
    // compare the wrapped text with.
    const Vec2 line = metrics.Measure("Reach the depot before the time runs out", 24, 2000);
    const Vec2 wrapped = metrics.Measure("Reach the depot before the time runs out", 24, 200);
    EXPECT_LE(wrapped.x, 200);
    EXPECT_GE(wrapped.y, 2.5f * line.y) << "three lines or more";
    EXPECT_TRUE(metrics.Fits("Acceleration", 24, {200, 40}));
    // The height of 400 is ample, so only the width can make this fail.
    EXPECT_FALSE(metrics.Fits("Acceleration", 24, {60, 400})) << "a word broken inside";
    EXPECT_FALSE(metrics.Fits("Reach the depot before the time runs out", 24, {200, 40}))
        << "three lines in the height of one";
    EXPECT_TRUE(metrics.Fits("Reach the depot before the time runs out", 24, {200, 120}));
    EXPECT_NEAR(metrics.Measure("PLAY", 48, 400).x, 2 * word.x, 2) << "sizes scale";
}

}  // namespace
