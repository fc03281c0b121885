#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Renderable.h"

namespace engine {
class Camera;
class Scene;
}  // namespace engine

namespace engine::render {

/// What one frame of the 3D view cost.
struct FrameStats {
    int drawCalls = 0;  ///< GL draw calls, shadow pass included
    int instances = 0;  ///< shapes drawn in the main pass
    int particles = 0;  ///< particles drawn
};

/// The light and air of the 3D view.
struct Lighting {
    Vec3 towardSun = Normalized(Vec3(0.4f, 0.8f, -0.35f));  ///< unit direction toward the sun
    Color sun{1.0f, 0.95f, 0.85f, 1};  ///< direct light
    Color skyTop{0.22f, 0.45f, 0.85f, 1};  ///< sky colour overhead
    Color skyHorizon{0.70f, 0.82f, 0.95f, 1};  ///< sky colour at the horizon, also the fog colour
    Color ambientGround{0.25f, 0.23f, 0.20f, 1};  ///< light bounced from below
    float fogDensity = 0.006f;  ///< per world unit; 0 turns fog off
    float shadowRange = 60;  ///< world units around the view's focus that cast shadows
    /// Content path of the sky's six pictures ("<skyBox>_ft.jpg" ...); empty for the gradient.
    std::string skyBox = "textures/sky/day";
    bool shadows = true;  ///< false: nothing casts a shadow (the player's graphics setting)
};

/// One unit shape placed in the world; a capsule becomes a cylinder and two spheres.
struct ShapeInstance {
    RenderShape shape = RenderShape::Box;  ///< never Capsule
    Mat4 model{1};  ///< unit shape to world
    Color color;  ///< the renderable's colour
    const std::string* texture = nullptr;  ///< the renderable's texture path; null or empty: none
    float textureTile = 4;  ///< world units per repeat
};

/// The shapes of every active, enabled Renderable of `scene` (in scene order) into `out`
/// (cleared first); with a camera, only those it sees.
void CollectShapes(const Scene& scene, const Camera* camera, std::vector<ShapeInstance>& out);

/// The OpenGL 3.3 forward renderer of a scene: sky gradient, shapes and static collider meshes
/// lit by the sun with a shadow map, distance fog, particles. Needs a current GL context for its
/// whole life; a move-only owner of its GL objects.
class SceneRenderer {
public:
    /// Compiles the shaders and makes the shape meshes and the shadow map.
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    /// Draws the scene from Camera::Current() into the current framebuffer of `width` by `height`
    /// pixels; only the sky without a camera.
    FrameStats Draw(const Scene& scene, int width, int height);
    /// The light used from the next frame on.
    Lighting& Light() { return mLighting; }

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
    Lighting mLighting;
};

}  // namespace engine::render
