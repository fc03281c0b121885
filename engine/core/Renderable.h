#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EnabledComponents.h"
#include "engine/core/Math.h"
#include "engine/core/SceneSystem.h"

namespace engine {

/// The primitive a Renderable is drawn as. `size` is the shape's extent: a capsule of size
/// (1, 2, 1) has radius 0.5 and height 2; a cylinder stands along y; a plane lies in x and z.
enum class RenderShape { Box, Sphere, Capsule, Cylinder, Plane };

/// A drawn shape on its object. It also gives the object its bounds: when those come into or
/// leave the view camera's sight (Camera::Current()), every component of the object is told
/// (OnBecameVisible / OnBecameInvisible), in the frame's rendering phase, with or without a window.
class Renderable : public Component {
public:
    /// Which primitive is drawn.
    RenderShape shape = RenderShape::Box;
    Vec3 center{0};  ///< local offset of the shape
    Vec3 size{1};  ///< local extent of the shape, before the object's scale
    /// The colour it is drawn in; it tints the texture.
    Color color;
    /// A picture laid over the shape in world space (content path, "textures/brick.jpg"); empty
    /// for the colour alone. Each face takes it along the world axes it faces across, so
    /// stretched boxes keep their bricks square and neighbouring pieces meet seamlessly.
    std::string texture;
    /// World units one repeat of the texture covers.
    float textureTile = 4;

    /// Radius of a sphere around the shape in world units.
    float BoundingRadius() const;
    /// World centre of the shape.
    Vec3 WorldCenter() const;
    /// Whether the view camera saw it at the last rendering phase.
    bool IsVisible() const { return mVisible; }

    /// Joins the scene's visibility checks.
    void OnEnable() final;
    /// An invisible renderable: the object is told at once if it was visible. It leaves the
    /// visibility checks.
    void OnDisable() final;

private:
    friend class VisibilitySystem;
    bool mVisible = false;
};

/// The per-scene system that updates visibility against the view camera each frame.
class VisibilitySystem : public SceneSystem {
public:
    /// The system of a scene, which owns it.
    VisibilitySystem() = default;
    /// Settles each renderable's visibility and tells the objects whose visibility changed.
    void Render() override;
    /// After drawing-related systems (a window draws first, then visibility is settled).
    int Order() const override { return 100; }

    /// The enabled renderables, in scene order.
    const std::vector<Renderable*>& Renderables() const { return mRenderables.Items(); }

private:
    friend class Renderable;
    EnabledComponents<Renderable> mRenderables;
    std::vector<Renderable*> mFound;  // this frame's, kept between frames: no allocation
};

}  // namespace engine
