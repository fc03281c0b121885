/*
 * Runs the robot's aiming view and its gun. Each frame turns the inputs into an aiming state and a
 * pending shot, then the late update places the camera and turns the body, spine and camera mount.
 * The physics step points the muzzle at what the crosshair covers and fires the pending shot
 * through the bullet pool. Other code reaches the aiming state and the bullet count through static
 * functions that act on one shared instance. The count is loaded from the persistent store on
 * enabling and saved after each counted shot.
 */
#include "game/combat/aimNshoot.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/cameras/FollowCamera.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/PersistentStore.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/pool/Pool.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"
#include "game/combat/Bullet.h"
#include "game/player/CombatEvents.h"
#include "game/player/Helper.h"

namespace {
using Axis = SidewayLook::RotationAxis;

// The enum and the nested records are registered ahead of the component whose fields use them, and
// the && chain stops at the first one that yields false. The quoted names tie the members to saved
// data, so renaming a member must leave its string alone.
const bool kRegistered =
    engine::Registry::Enum<Axis>({{"X", Axis::X}, {"Y", Axis::Y}, {"Z", Axis::Z}}) &&
    engine::Registry::Record<InputValue>("InputValue")
        .Field("Aim", &InputValue::Aim)
        .Field("Fire", &InputValue::Fire)
        .Field("TouchPadMouseX", &InputValue::TouchPadMouseX)
        .Field("TouchPadMouseY", &InputValue::TouchPadMouseY) &&
    engine::Registry::Record<AimInfo>("AimInfo")
        .Field("CameraPosition", &AimInfo::CameraPosition)
        .Field("Gun", &AimInfo::Gun) &&
    engine::Registry::Record<ShootInfo>("ShootInfo")
        .Field("FPS", &ShootInfo::FPS)
        .Field("RaycastPoint", &ShootInfo::RaycastPoint)
        .Field("RaycastDistance", &ShootInfo::RaycastDistance)
        .Field("Mask", &ShootInfo::Mask)
        .Field("Crosshair", &ShootInfo::Crosshair)
        .Field("InfiniteBullets", &ShootInfo::InfiniteBullets)
        .Field("CurrentBullets", &ShootInfo::CurrentBullets)
        .Field("MuzzleFlash", &ShootInfo::MuzzleFlash)
        .Field("Bullet", &ShootInfo::Bullet)
        .Field("BulletShootForce", &ShootInfo::BulletShootForce)
        .Field("SpawnPosition", &ShootInfo::SpawnPosition)
        .Field("DamageAmount", &ShootInfo::DamageAmount) &&
    engine::Registry::Record<SidewayLook>("SidewayLook")
        .Field("_axis", &SidewayLook::_axis)
        .Field("rotationSpeed", &SidewayLook::rotationSpeed)
        .Field("LerpSpeed", &SidewayLook::LerpSpeed) &&
    engine::Registry::Record<UpDownLook>("UpDownLook")
        .Field("_axisSpine", &UpDownLook::_axisSpine)
        .Field("MiddleSpine", &UpDownLook::MiddleSpine)
        .Field("AimVector", &UpDownLook::AimVector)
        .Field("rotationSpeed", &UpDownLook::rotationSpeed)
        .Field("LerpSpeed", &UpDownLook::LerpSpeed)
        .Field("_axisCam", &UpDownLook::_axisCam)
        .Field("CameraOffset", &UpDownLook::CameraOffset)
        .Field("ClampY", &UpDownLook::ClampY)
        .Field("useInverseCamRotation", &UpDownLook::useInverseCamRotation) &&
    engine::Registry::Record<TPSCamera>("TPSCamera")
        .Field("TPSCameraPosition", &TPSCamera::TPSCameraPosition)
        .Field("Root", &TPSCamera::Root) &&
    engine::Registry::Component<aimNshoot>("aimNshoot")
        .Field("_TPS", &aimNshoot::_TPS)
        .Field("_aim", &aimNshoot::_aim)
        .Field("_shoot", &aimNshoot::_shoot)
        .Field("_sidewayLook", &aimNshoot::_sidewayLook)
        .Field("_updownLook", &aimNshoot::_updownLook)
        .Field("_tpsCamera", &aimNshoot::_tpsCamera)
        .Field("_inputs", &aimNshoot::_inputs)
        .Field("_anim", &aimNshoot::_anim)
        .Field("isAiming", &aimNshoot::isAiming)
        .Field("isShooting", &aimNshoot::isShooting)
        .Field("_cam", &aimNshoot::_cam)
        .Field("Crosshair", &aimNshoot::Crosshair)
        .Field("SidewayRotationAngle", &aimNshoot::SidewayRotationAngle)
        .Field("LookatSpine", &aimNshoot::LookatSpine)
        .Field("LookatCamera", &aimNshoot::LookatCamera)
        .Field("Y", &aimNshoot::Y)
        .Field("mouseY", &aimNshoot::mouseY)
        .Field("mouseX", &aimNshoot::mouseX);

// The count given to a robot with infinite bullets. Shoot never lowers it for such a robot, but it
// must be at least 1 or OnFixedUpdate would refuse to fire.
constexpr std::int32_t kInfiniteCount = 100;

// A missing panel is a scene fault that the view would otherwise report every frame.
void SetPanel(const engine::Ref<engine::PanelGroup>& group, bool shown) {
    if (engine::PanelGroup* g = group.Get())
        Helper::SetPanelGroup(g, shown ? 1.0f : 0.0f, shown, shown);
}

// The look's per-frame increments are tuned at 60 frames a second; other rates turn by the
// same angle per second.
constexpr float kTunedFrameRate = 60;

// A player's setting: a text holding a decimal number (or an integer); `fallback` when unset
// or unreadable.
float StoredNumber(std::string_view key, float fallback) {
    if (!engine::PersistentStore::HasKey(key)) return fallback;
    const std::string text = engine::PersistentStore::GetString(key, "");
    // A key that exists but yields no text is read as an integer.
    if (text.empty()) return static_cast<float>(engine::PersistentStore::GetInt(key, 0));
    float value = fallback;
    // The whole text has to be a number: "1.5" gives 1.5, while "1.5x" stops short of the end and
    // gives the fallback. The parse ignores the locale, so the decimal sign is always a point.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan". A NaN would pass through the clamp in
    // LookSensitivity and then stay in the accumulated pitch.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return fallback;
    return value;
}

// Moves a share of the remaining way each frame: with a delta of 0.02 and a rate of 10 the share
// is 0.2, so 0 heading for 1 goes to 0.2, then 0.36. The clamp makes a very long frame land on the
// target instead of beyond it.
float Smooth(float current, float target, float rate) {
    const float t = std::clamp(engine::Time::Delta() * rate, 0.0f, 1.0f);
    return current + (target - current) * t;
}

// Falls back to the main camera when that camera has no FollowCamera, so the aiming view also
// works with a plain one. Null when there is neither.
engine::SceneObject* MainCameraObject(const engine::Ref<engine::FollowCamera>& follow) {
    if (engine::FollowCamera* f = follow.Get()) return &f->Object();
    engine::Camera* camera = engine::Camera::Main();
    return camera ? &camera->Object() : nullptr;
}
}  // namespace

// False when no robot exists, so callers such as TPUserControl need no test of their own.
bool aimNshoot::Aiming() {
    const aimNshoot* instance = Instance.Get();
    return instance && instance->isAiming;
}

void aimNshoot::SetAiming(bool aiming) {
    if (aimNshoot* instance = Instance.Get()) instance->isAiming = aiming;
}

std::int32_t aimNshoot::CurrentBullets() {
    const aimNshoot* instance = Instance.Get();
    return instance ? instance->_shoot.CurrentBullets : 0;
}

// Changes the count in memory only. The store catches up at the next counted shot, and enabling
// the robot again before that brings the stored number back.
void aimNshoot::SetCurrentBullets(std::int32_t bullets) {
    if (aimNshoot* instance = Instance.Get()) instance->_shoot.CurrentBullets = bullets;
}

engine::Vec3 aimNshoot::AxisVector(SidewayLook::RotationAxis axis) {
    switch (axis) {
        case Axis::X:
            return {1, 0, 0};
        case Axis::Y:
            return {0, 1, 0};
        case Axis::Z:
            return {0, 0, 1};
    }
    // Reached only by a value outside the three enumerators, which is treated as the vertical
    // axis.
    return {0, 1, 0};
}

void aimNshoot::OnCreate() {
    // The first robot created keeps the role; a later one takes it only if the reference has
    // become empty by then.
    if (!Instance.Get()) Instance = engine::Ref<aimNshoot>(this);
}

void aimNshoot::OnEnable() {
    engine::FollowCamera::SetTarget(_tpsCamera.TPSCameraPosition);
    // Read again on every enabling, so a count changed in the store while the robot was off is
    // picked up.
    _shoot.CurrentBullets =
        _shoot.InfiniteBullets ? kInfiniteCount : engine::PersistentStore::GetInt(kBulletsKey, 0);
}

void aimNshoot::OnDisable() {
    // A robot switched off while aiming would otherwise take the main camera with it.
    engine::FollowCamera* follow = _cam.Get();
    engine::SceneObject* camera = follow ? &follow->Object() : nullptr;
    engine::SceneObject* mount = _aim.CameraPosition.Get();
    // Only a camera hanging on this robot's own mount is handed back; one that has already moved
    // elsewhere is left alone.
    if (!camera || !mount || camera->Parent() != mount) return;
    // Not while the scene or the robot goes away.
    if (Object().IsDestroyQueued() || camera->IsDestroyQueued()) return;
    camera->SetParent(_tpsCamera.Root.Get(), true);
    // ShowAimingView switched the following off, and with this robot disabled its third-person
    // view no longer runs to switch it on.
    follow->SetEnabled(true);
}

// Looks up the parts used every frame. Any of them may be absent, which leaves an empty reference
// that the later methods test before use.
void aimNshoot::OnStart() {
    _anim = engine::Ref<engine::Animator>(Object().GetComponent<engine::Animator>());
    if (engine::Camera* camera = engine::Camera::Main())
        _cam = engine::Ref<engine::FollowCamera>(
            camera->Object().GetComponent<engine::FollowCamera>());
    if (const engine::SceneObject* crosshair = _shoot.Crosshair.Get())
        Crosshair = engine::Ref<engine::Image>(crosshair->GetComponent<engine::Image>());
}

void aimNshoot::OnUpdate() {
    // A toggle: the state flips in every frame in which the input is true, so whoever fills
    // _inputs must raise Aim for a single frame per press. Two frames in a row would cancel out.
    if (_inputs.Aim) isAiming = !isAiming;
    // Held until a physics step takes it: a frame without a step must not swallow a press.
    if (_inputs.Fire) isShooting = true;
    if (engine::Animator* anim = _anim.Get()) anim->SetBool("Aim", isAiming);
}

// The view is set before the look, because the look turns the mount that the aiming view hangs the
// camera on. Both views are reapplied every frame, which also corrects a change made through
// SetAiming.
void aimNshoot::OnLateUpdate() {
    if (isAiming) {
        ShowAimingView();
        Look();
    } else {
        ShowThirdPersonView();
    }
}

void aimNshoot::ShowAimingView() {
    SetPanel(_shoot.FPS, true);
    SetPanel(_TPS, false);
    // Stopped before the camera is attached, since a running follow script would compete with the
    // mount for the camera's position.
    if (engine::FollowCamera* follow = _cam.Get()) follow->SetEnabled(false);
    if (engine::SceneObject* camera = MainCameraObject(_cam)) {
        if (engine::SceneObject* mount = _aim.CameraPosition.Get()) {
            // The parent is changed only when it differs, but the local pose is reset every frame,
            // so the camera sits exactly on the mount and takes over each turn Look gives it.
            if (camera->Parent() != mount) camera->SetParent(mount, false);
            camera->SetLocalPosition(engine::Vec3(0));
            camera->SetLocalRotation(engine::Quat(1, 0, 0, 0));
        }
    }
    if (engine::SceneObject* gun = _aim.Gun.Get()) gun->SetActive(true);
}

void aimNshoot::ShowThirdPersonView() {
    SetPanel(_TPS, true);
    SetPanel(_shoot.FPS, false);
    if (engine::SceneObject* camera = MainCameraObject(_cam)) {
        engine::SceneObject* root = _tpsCamera.Root.Get();
        if (!root) engine::Log::Info("You didn't assign parent of Camera so assigning Null");
        // Compared first so that the usual frame changes nothing. An unset Root works the same
        // way: null is passed once, and after that the parent already matches.
        if (camera->Parent() != root) camera->SetParent(root, true);
    }
    if (engine::FollowCamera* follow = _cam.Get()) follow->SetEnabled(true);
    if (engine::SceneObject* gun = _aim.Gun.Get()) gun->SetActive(false);
}

// An unset or unreadable setting counts as 1. The limits keep the look usable: a stored 0 becomes
// 0.1 rather than freezing it, and 9 becomes 5.
float aimNshoot::LookSensitivity() {
    return std::clamp(StoredNumber(kLookSensitivityKey, 1), 0.1f, 5.0f);
}

bool aimNshoot::InvertLook() {
    return engine::PersistentStore::GetInt(kInvertLookKey, 0) != 0;
}

void aimNshoot::Look() {
    // The frame's length in 60ths of a second, times the sensitivity. At sensitivity 1 it is 1 at
    // 60 frames a second and 2 at 30, where half as many frames each turn twice as far.
    const float frames = engine::Time::Delta() * kTunedFrameRate * LookSensitivity();
    const float pitch = InvertLook() ? -_inputs.TouchPadMouseY : _inputs.TouchPadMouseY;
    // What is smoothed is the input, not the angle, so the turn eases in and out. The inversion is
    // applied before it, so both directions ease alike.
    mouseY = Smooth(mouseY, pitch, _updownLook.LerpSpeed);
    // Y is the accumulated pitch. With a smoothed input of 0.5, a rotation speed of 2 and a frame
    // factor of 2, it grows by 2 in this frame.
    Y += mouseY * _updownLook.rotationSpeed * frames;
    // ClampY holds the lower limit in x and the upper in y. Limiting the stored angle itself means
    // that pushing on at the limit builds up nothing that would have to be undone before the view
    // turns back.
    if (Y < _updownLook.ClampY.x)
        Y = _updownLook.ClampY.x;
    else if (Y > _updownLook.ClampY.y)
        Y = _updownLook.ClampY.y;

    // Set from the whole pitch each time instead of being added to the last rotation, so no error
    // builds up. With an AimVector of (0, 10, 0), the X axis and a Y of 20 the angles are (20, 10,
    // 0).
    if (engine::SceneObject* spine = _updownLook.MiddleSpine.Get())
        spine->SetLocalRotation(
            engine::Euler(_updownLook.AimVector + AxisVector(_updownLook._axisSpine) * Y));
    // The mount follows the same pitch about an axis of its own, reversed where the rig needs the
    // opposite sign, and the attached camera turns with it.
    if (engine::SceneObject* mount = _aim.CameraPosition.Get()) {
        engine::Vec3 c = AxisVector(_updownLook._axisCam);
        if (_updownLook.useInverseCamRotation) c = -c;
        mount->SetLocalRotation(engine::Euler(_updownLook.CameraOffset + c * Y));
    }

    mouseX = Smooth(mouseX, _inputs.TouchPadMouseX, _sidewayLook.LerpSpeed);
    engine::SceneObject& body = Object();
    // Unlike the pitch, the sideways turn starts from the body's present angles and has no limit,
    // so turns made elsewhere are kept and the robot can spin all the way round.
    SidewayRotationAngle = body.LocalEulerAngles() + AxisVector(_sidewayLook._axis) * mouseX *
                                                         _sidewayLook.rotationSpeed * frames;
    body.SetLocalRotation(engine::Euler(SidewayRotationAngle));
}

void aimNshoot::OnFixedUpdate() {
    engine::SceneObject* crosshair = _shoot.Crosshair.Get();
    if (!isAiming) {
        if (crosshair) crosshair->SetActive(false);
        isShooting = false;  // a press outside the aiming view fires nothing, now or later
        return;
    }
    if (crosshair) crosshair->SetActive(true);
    // Set before the bullet check, so a press with an empty gun still raises "Shoot" for one step;
    // the next step lowers it, unless a new press has come in.
    if (engine::Animator* anim = _anim.Get()) anim->SetBool("Shoot", isShooting);
    // With no bullets the press is dropped and Shoot is not called, so the crosshair colour and
    // the muzzle direction stay as they last were.
    if (_shoot.CurrentBullets < 1) {
        isShooting = false;
        return;
    }
    // Called in each aiming step with bullets left, pressed or not, because it also does the
    // aiming.
    Shoot();
}

// Works in two parts: the first colours the crosshair and points the muzzle, the second, past the
// isShooting test, fires one bullet.
void aimNshoot::Shoot() {
    const engine::SceneObject* rayPoint = _shoot.RaycastPoint.Get();
    if (!rayPoint) {
        engine::Log::Error("aimNshoot on \"" + Object().Path() +
                           "\": _shoot.RaycastPoint is not set, nothing to aim with");
        return;
    }
    const engine::Vec3 origin = rayPoint->Position();
    const engine::Vec3 forward = rayPoint->Forward();
    // The mask used here is also given to the bullet as its target layers, so a red crosshair
    // means something on a layer that takes damage.
    const auto hit = engine::Physics::Raycast(origin, forward, _shoot.RaycastDistance, _shoot.Mask);
    engine::Image* image = Crosshair.Get();
    engine::Vec3 aimPoint;
    if (hit) {
        if (image) image->color = engine::Color::Red();
        aimPoint = hit->point;
    } else {
        if (image) image->color = engine::Color::White();
        // With nothing in reach the aim is the far end of the ray: from (0, 1, 0) along (0, 0, 1)
        // at distance 50 it is (0, 1, 50).
        aimPoint = origin + forward * _shoot.RaycastDistance;
    }
    engine::SceneObject* muzzle = _shoot.SpawnPosition.Get();
    // The muzzle sits apart from the ray's start, so firing parallel to the ray would miss what
    // the crosshair covers. Turning it here also fixes the rotation that the bullet is spawned
    // with below.
    if (muzzle) muzzle->LookAt(aimPoint, engine::Vec3(0, 1, 0));
    if (!isShooting) return;

    if (engine::ParticleEffect* flash = _shoot.MuzzleFlash.Get()) flash->Play();
    const engine::SceneObject* bulletTemplate = _shoot.Bullet.Get();
    if (!muzzle || !bulletTemplate) {
        engine::Log::Error("aimNshoot on \"" + Object().Path() +
                           "\": _shoot.Bullet or _shoot.SpawnPosition is not set, no shot");
        // Drops the press, so the message comes once for each press and not in every step.
        isShooting = false;
        return;
    }
    // The pool may give nothing. The press is then used up all the same, but no bullet is spent
    // and no shot is noted.
    if (engine::SceneObject* shot = engine::Pool::Spawn(kPoolName, bulletTemplate,
                                                        muzzle->Position(), muzzle->Rotation())) {
        player::NotePlayerShot();
        // Written for every shot, since a reused bullet still carries the values of its previous
        // one.
        if (Bullet* bullet = shot->GetComponent<Bullet>()) {
            bullet->TargetLayer = _shoot.Mask;
            bullet->DamageAmount = _shoot.DamageAmount;
        }
        // The push assumes a body at rest, which Bullet::OnDespawned provides for a reused one.
        if (engine::Rigidbody* body = shot->GetComponent<engine::Rigidbody>())
            body->AddForce(shot->Forward() * _shoot.BulletShootForce, engine::ForceMode::Force);
        // Only a bullet that left the muzzle is counted (the pool reported why not otherwise).
        if (!_shoot.InfiniteBullets) {
            // OnFixedUpdate lets no shot through below 1, so this cannot drop under 0. The new
            // count is saved at once: after a shot from 3, the store holds 2, and the next
            // enabling continues from there.
            --_shoot.CurrentBullets;
            engine::PersistentStore::SetInt(kBulletsKey, _shoot.CurrentBullets);
        }
    }
    // One press fires one bullet, even if several physics steps run before the next frame. While
    // the Fire input stays true, OnUpdate raises the flag again every frame, which gives at most
    // one bullet per physics step.
    isShooting = false;
}
