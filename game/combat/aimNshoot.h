#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/ContextValue.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class FollowCamera;
class Image;
class PanelGroup;
class ParticleEffect;
class SceneObject;
}  // namespace engine

/// The shooting input of one frame, filled by aimNshootInput.
struct InputValue {
    bool Aim = false;  ///< the aim button went down this frame
    bool Fire = false;  ///< the fire button went down this frame
    float TouchPadMouseX = 0;
    float TouchPadMouseY = 0;

    void AssignValue(bool _Aim, bool _Fire, float _TouchPadMouseX, float _TouchPadMouseY) {
        Aim = _Aim;
        Fire = _Fire;
        TouchPadMouseX = _TouchPadMouseX;
        TouchPadMouseY = _TouchPadMouseY;
    }
};

/// The shoulder view.
struct AimInfo {
    /// Shoulder camera mount, a child of the robot; carries the main camera while aiming.
    engine::Ref<engine::SceneObject> CameraPosition;
    engine::Ref<engine::SceneObject> Gun;  ///< the gun model, shown only while aiming
};

/// What a shot needs.
struct ShootInfo {
    engine::Ref<engine::PanelGroup> FPS;  ///< the aiming-view controls
    engine::Ref<engine::SceneObject>
        RaycastPoint;  ///< origin and direction (forward) of the aim ray
    float RaycastDistance = 100;
    engine::LayerMask Mask;  ///< layers the aim ray hits and bullets damage
    engine::Ref<engine::SceneObject> Crosshair;  ///< the crosshair image's object
    bool InfiniteBullets = false;  ///< the count stays at 100 and is never stored
    std::int32_t CurrentBullets = 100;  ///< replaced when enabled
    engine::Ref<engine::ParticleEffect> MuzzleFlash;
    engine::Ref<engine::SceneObject> Bullet;  ///< projectile template, pool "VBullet"
    float BulletShootForce = 1000;  ///< newtons along the bullet's forward, for one step
    engine::Ref<engine::SceneObject> SpawnPosition;  ///< the muzzle
    float DamageAmount = 0;  ///< carried by each bullet
};

/// The body's yaw while aiming.
struct SidewayLook {
    enum class RotationAxis : std::int32_t { X = 0, Y = 1, Z = 2 };

    RotationAxis _axis = RotationAxis::Y;
    float rotationSpeed = 1;  ///< degrees per 60 Hz frame per unit of smoothed pad X
    float LerpSpeed = 0.5f;  ///< smoothing rate of pad X
};

/// The vertical look while aiming.
struct UpDownLook {
    SidewayLook::RotationAxis _axisSpine = SidewayLook::RotationAxis::Y;
    engine::Ref<engine::SceneObject> MiddleSpine;  ///< the spine bone posed while aiming
    engine::Vec3 AimVector{0, -8, 17};  ///< base Euler angles of the spine pose, degrees
    float rotationSpeed = 0.5f;  ///< look degrees per 60 Hz frame per unit of smoothed pad Y
    float LerpSpeed = 0.5f;  ///< smoothing rate of pad Y
    SidewayLook::RotationAxis _axisCam = SidewayLook::RotationAxis::Y;
    engine::Vec3 CameraOffset{0, -25, 0};  ///< base Euler angles of the camera mount, degrees
    engine::Vec2 ClampY{0, 30};  ///< lower and upper bound of the look angle
    bool useInverseCamRotation = true;  ///< the camera mount turns against the look angle
};

/// The third-person view.
struct TPSCamera {
    engine::Ref<engine::SceneObject> TPSCameraPosition;  ///< what the follow camera tracks
    engine::Ref<engine::SceneObject> Root;  ///< parent of the main camera in this view
};

/// The robot's aiming and shooting controller. The first robot created registers itself
/// class-wide; the movement and the hand IK read its view through Aiming(), the bullet counter
/// its count through CurrentBullets().
class aimNshoot : public engine::Component {
public:
    /// The registered controller; the first one created keeps it while it exists.
    static inline engine::ContextValue<engine::Ref<aimNshoot>, struct AimNShootInstance> Instance;

    engine::Ref<engine::PanelGroup> _TPS;  ///< the third-person-view controls
    AimInfo _aim;
    ShootInfo _shoot;
    SidewayLook _sidewayLook;
    UpDownLook _updownLook;
    TPSCamera _tpsCamera;
    InputValue _inputs;
    engine::Ref<engine::Animator> _anim;  ///< found on the first frame
    bool isAiming = false;  ///< the aiming view is on
    bool isShooting = false;  ///< a shot is requested this frame
    engine::Ref<engine::FollowCamera> _cam;  ///< on the main camera, found on the first frame
    engine::Ref<engine::Image> Crosshair;  ///< the image on _shoot.Crosshair, first frame
    engine::Vec3 SidewayRotationAngle{0};  ///< the body's last Euler angles set by the yaw look
    engine::Ref<engine::SceneObject> LookatSpine;  ///< not read
    engine::Ref<engine::SceneObject> LookatCamera;  ///< not read
    float Y = 0;  ///< the look angle, degrees
    float mouseY = 0;  ///< smoothed pad Y
    float mouseX = 0;  ///< smoothed pad X

    /// Name of the pool of bullets and their impacts.
    static constexpr const char* kPoolName = "VBullet";
    /// Persistent key of the bullet count.
    static constexpr const char* kBulletsKey = "Bullets";
    /// The player's look settings in the persistent store: a multiplier (a decimal text, 1 when
    /// unset) and up/down inverted (an integer, 0 when unset).
    static constexpr const char* kLookSensitivityKey = "Settings.LookSensitivity";
    static constexpr const char* kInvertLookKey = "Settings.InvertLook";
    /// The stored look sensitivity, held to 0.1..5.
    static float LookSensitivity();
    /// Whether the stored setting turns the look's up/down over.
    static bool InvertLook();

    /// isAiming of the registered controller; false without one.
    static bool Aiming();
    /// Sets isAiming of the registered controller; nothing without one.
    static void SetAiming(bool aiming);
    /// The bullets left on the registered controller; 0 without one.
    static std::int32_t CurrentBullets();
    /// Sets the bullets left on the registered controller; nothing without one.
    static void SetCurrentBullets(std::int32_t bullets);

    /// The unit vector of an axis.
    static engine::Vec3 AxisVector(SidewayLook::RotationAxis axis);

    void OnCreate() override;
    /// Follows the third-person target and loads the bullet count.
    void OnEnable() override;
    /// Leaves the main camera where the third-person view wants it, not on a hidden robot.
    void OnDisable() override;
    void OnStart() override;
    /// Each aim press flips the view once; a fire press asks for a shot.
    void OnUpdate() override;
    /// The view (panels, camera, gun) and, while aiming, the look.
    void OnLateUpdate() override;
    /// Crosshair, aim ray and the shot.
    void OnFixedUpdate() override;

private:
    void ShowAimingView();
    void ShowThirdPersonView();
    void Look();
    void Shoot();
};
