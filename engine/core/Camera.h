#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// A view into the scene from its object's placement, looking along the object's forward axis.
/// Several cameras may be active at once: the view (drawing and visibility) uses Current(), the
/// active, enabled camera of the highest `depth`, so a game switches views by activating
/// cameras.
class Camera : public Component {
public:
    /// Vertical field of view in degrees.
    float fieldOfView = 60;
    /// Distance of the near clipping plane, world units.
    float nearClipPlane = 0.3f;
    /// Distance of the far clipping plane, world units.
    float farClipPlane = 1000;
    /// Width over height of the view; 0 or less follows the view (ViewAspect()).
    float aspect = 0;
    /// Priority for the view: the highest wins; between equal depths the first in scene order.
    float depth = 0;

    /// Width over height of the view when a camera does not set its own: 16:9 until the window
    /// reports its size.
    static constexpr float kDefaultViewAspect = 16.0f / 9.0f;

    /// The enabled camera on the first active object tagged "MainCamera", or null. Not always
    /// the view's camera: see Current().
    static Camera* Main();
    /// The camera the view uses: among the active scene's active, enabled cameras, the one with
    /// the highest depth, the first in scene order on a tie; null when there is none.
    static Camera* Current();
    /// Width over height of the window's drawing area; a value of 0 or less (or not finite)
    /// goes back to kDefaultViewAspect.
    static void SetViewAspect(float aspect);
    /// The view's width over height.
    static float ViewAspect();

    /// `aspect` when set, else the view's.
    float Aspect() const;
    /// World to view space (right-handed view looking down -z, as OpenGL expects).
    Mat4 ViewMatrix() const;
    /// The view as drawn: mirrored in x, because the scene's axes put +x on the right when looking
    /// along +z while a GL view puts it on the left. Whatever is placed over the 3D view (markers,
    /// health bars) projects with it, as the renderer does.
    Mat4 DrawnViewMatrix() const;
    /// View to clip space from the fields above.
    Mat4 ProjectionMatrix() const;
    /// Whether a sphere around a world point is at least partly inside the view.
    bool SeesSphere(const Vec3& center, float radius) const;

    /// The view's bounds as of now, for testing many spheres against one view: the same
    /// answers as SeesSphere while the camera stays put.
    struct ViewBounds {
        Vec3 eye{0};
        Quat toView{1, 0, 0, 0};  ///< world to view rotation
        float nearClip = 0, farClip = 0;
        float cosH = 1, sinH = 0, cosV = 1, sinV = 0;  ///< of the half angles
        bool SeesSphere(const Vec3& center, float radius) const;
    };
    ViewBounds Bounds() const;

    /// Joins the cameras Current() chooses from.
    void OnEnable() final;
    /// Leaves them.
    void OnDisable() final;
};

}  // namespace engine
