#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/animation/StateBehaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class AnimationSystem;

/// The hand and foot goals of the IK pass.
enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand };

/// One clip a layer plays this frame.
struct PlayingClip {
    int state = -1;  ///< index of the state in the layer
    int clip = 0;  ///< which of the state's clips (a blend's, in its order)
    float normalizedTime = 0;  ///< of the state, as AnimatorStateInfo counts it
    float weight = 0;  ///< share of the layer's pose; a layer's shares sum to 1
    bool loop = true;  ///< whether the state repeats
};

/// Plays an AnimatorController on its object. The AnimationSystem of the scene updates every
/// active, enabled animator once per frame in the animation phase, in scene order: pending
/// Play requests, playback time, clip events, transitions with state-behaviour exit and enter,
/// then root motion and the IK pass.
///
/// Root motion: with `applyRootMotion` on, the frame's displacement is applied to the
/// transform, unless a component of the object asked for it with SetRootMotionReceiver(true);
/// then every enabled component of the object gets OnAnimatorMove() instead and reads
/// DeltaPosition()/DeltaRotation(). With `applyRootMotion` off nothing moves and no call is made.
///
/// Blended states: their clip weights follow their float parameters every frame; the state's
/// length is the weighted mean of the clip lengths, normalised time runs at one pass per that
/// length, and root motion is the weighted distance per pass over that length (so a blend of a
/// 0.8 s walk and a 0.6 s run moves each clip's distance in one blended pass).
///
/// IK: after every layer's OnAnimatorIK, each goal with a position weight above 0 and a bone
/// (`leftHand` ... `rightFoot`: the end bone, whose parent and grandparent are the middle and
/// upper bones, all below this object) is reached with a two-bone solver: the chain bends at
/// the middle bone so that the end bone lies at the weighted goal, or points straight at a goal
/// beyond reach; bones only turn, so they keep their lengths. The rotation weight then turns
/// the end bone toward the goal rotation. Each frame starts from the pose the animation left
/// (what the solver wrote is undone first), so a weight of 0 leaves that pose.
///
/// Disabling the animator (or its object) exits the current states' behaviours and resets the
/// playback and the parameters; enabling it again starts from the default states.
class Animator : public Component {
public:
    /// Controller file, relative to the content directory; loaded (once per path) at creation.
    std::string controller;
    /// Playback speed multiplier of every layer; negative counts as 0.
    float speed = 1;
    /// Whether root motion moves the object (see the class comment).
    bool applyRootMotion = false;
    /// End bones of the IK chains, by goal (see the class comment); empty: that goal moves nothing.
    Ref<SceneObject> leftFoot, rightFoot, leftHand, rightHand;

    /// Not yet updated; it joins its scene's animation phase when enabled on an active object.
    Animator();
    /// Leaves the animation phase if it is still in it.
    ~Animator() override;

    /// Loads `controller` when set and no definition was given in code.
    void OnCreate() override;
    /// Joins the scene's animation phase; playback starts from the default states.
    void OnEnable() override;
    /// Leaves the animation phase, exits the states' behaviours, resets playback and parameters.
    void OnDisable() override;

    /// Takes the controller at a content-relative path (cached); false with an error line when it
    /// cannot be loaded, and then the animator has no controller.
    bool SetController(std::string_view relativePath);
    /// Takes a definition directly (tests, code-made controllers); null drops the controller.
    /// Resets the playback, the parameters and the state behaviours.
    void SetController(std::shared_ptr<const AnimatorController> definition);
    /// Drops the controller (the current states' behaviours are left first).
    void SetController(std::nullptr_t) {
        SetController(std::shared_ptr<const AnimatorController>());
    }
    /// The definition in use, or null.
    const AnimatorController* Controller() const { return mDefinition.get(); }

    // Parameters. An unknown name or a wrong type is an error line and changes nothing; without a
    // controller the calls do nothing.
    /// Sets a float parameter.
    void SetFloat(std::string_view name, float value);
    /// Moves the float toward `value` with critically damped smoothing: `dampTime` seconds is
    /// the smoothing time, `deltaTime` the seconds this call stands for (the frame or step time).
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    /// The value of a float parameter; 0 after an error line.
    float GetFloat(std::string_view name) const;
    /// Sets an integer parameter.
    void SetInteger(std::string_view name, int value);
    /// The value of an integer parameter; 0 after an error line.
    int GetInteger(std::string_view name) const;
    /// Sets a bool parameter.
    void SetBool(std::string_view name, bool value);
    /// The value of a bool parameter; false after an error line.
    bool GetBool(std::string_view name) const;
    /// Sets a trigger; it stays set until a transition that tests it fires (which clears it) or
    /// ResetTrigger.
    void SetTrigger(std::string_view name);
    /// Clears a trigger without firing a transition.
    void ResetTrigger(std::string_view name);
    /// Whether the trigger is set and not yet used.
    bool GetTrigger(std::string_view name) const;

    /// Switches the layer to `state` at its start at the next animation update. Leaves the state
    /// playing when it is already the current one. An unknown state or layer is an error line.
    void Play(std::string_view state, int layer = 0);
    /// The same, starting at `normalizedTime` (0..1 of a pass) even when it is the current state.
    void Play(std::string_view state, int layer, float normalizedTime);

    /// Number of layers of the controller (0 without one).
    int LayerCount() const;
    /// Index of the layer of that name, or -1.
    int LayerIndex(std::string_view name) const;
    /// The current state of a layer (the destination during a cross-fade).
    AnimatorStateInfo GetCurrentStateInfo(int layer = 0) const;
    /// Name of the current state of a layer; empty without a controller or for a bad layer.
    std::string_view CurrentStateName(int layer = 0) const;
    /// Normalised time of the current state of a layer (see AnimatorStateInfo).
    float NormalizedTime(int layer = 0) const;
    /// Clips playing on a layer: the current state's clip count, plus the fading state's
    /// during a cross-fade.
    int ClipCount(int layer = 0) const;
    /// Whether a layer is cross-fading between two states.
    bool IsInTransition(int layer = 0) const;
    /// Every clip a layer plays now, the fading state's included, into `out` (cleared first;
    /// allocates nothing once it has held as many). Empty for a bad layer or no controller.
    void PlayingClips(int layer, std::vector<PlayingClip>& out) const;

    /// World-space displacement of this frame's root motion; valid from the animation phase on.
    Vec3 DeltaPosition() const { return mDeltaPosition; }
    /// This frame's root-motion turn, applied as rotation = rotation * DeltaRotation().
    Quat DeltaRotation() const { return mDeltaRotation; }
    /// A component of this object handles root motion in OnAnimatorMove (see the class comment).
    void SetRootMotionReceiver(bool receives) { mRootMotionReceiver = receives; }
    /// Whether a component said it handles root motion.
    bool HasRootMotionReceiver() const { return mRootMotionReceiver; }

    // Hand and foot IK goals. Setters work only inside OnAnimatorIK (otherwise an error line);
    // weights are limited to 0..1 and go back to 0 at the start of each frame's IK pass.
    /// Sets a goal's world position for this frame's IK pass.
    void SetIKPosition(AvatarIKGoal goal, const Vec3& position);
    /// Sets a goal's world rotation for this frame's IK pass.
    void SetIKRotation(AvatarIKGoal goal, const Quat& rotation);
    /// How much the goal's position counts, 0 to 1.
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    /// How much the goal's rotation counts, 0 to 1.
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    /// A goal's world position as last set.
    Vec3 GetIKPosition(AvatarIKGoal goal) const;
    /// A goal's world rotation as last set.
    Quat GetIKRotation(AvatarIKGoal goal) const;
    /// A goal's position weight, 0 to 1.
    float GetIKPositionWeight(AvatarIKGoal goal) const;
    /// A goal's rotation weight, 0 to 1.
    float GetIKRotationWeight(AvatarIKGoal goal) const;
    /// Whether the IK pass is running (inside OnAnimatorIK).
    bool InIKPass() const { return mInIKPass; }

    /// One animation update of `deltaTime` game seconds; the AnimationSystem calls it.
    void Advance(float deltaTime);
    /// Creation order, for keeping animators of one object in the order they were added.
    std::uint64_t Order() const { return mOrder; }

private:
    struct ParameterValue {
        float f = 0;
        int i = 0;
        bool b = false;
        float velocity = 0;  // of the damped float
    };
    struct LayerPlayback {
        int state = -1;  // -1 until the default state is entered
        double time = 0;  // seconds of state time since entry
        double eventCursor = 0;  // state time up to which clip events have fired
        int fading = -1;  // state fading out during a cross-fade
        double fadingTime = 0;
        double fadingCursor = 0;
        float fadeElapsed = 0;
        float fadeDuration = 0;
        int pendingPlay = -1;
        float pendingTime = -1;  // normalised start; below 0: keep a current state playing
    };
    struct IKGoalState {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        float positionWeight = 0;
        float rotationWeight = 0;
    };
    // The local rotations of an IK chain (upper, middle, end) before and after the solver.
    struct IKChainPose {
        SceneObject* bones[3] = {nullptr, nullptr, nullptr};
        Quat before[3];
        Quat written[3];
        bool solved = false;
        bool reported = false;  // a broken chain is logged once
    };
    // How a state plays this frame: state time per animation second, root motion per unit of
    // state time, and the length of one pass.
    struct StateMotion {
        double rate = 1;
        Vec3 move{0};
        float turn = 0;
        float length = 1;
    };

    void ExitAll();
    void ResetPlayback();
    void ResetParameters();
    void MakeBehaviours();
    /// Index of a parameter of that type, or -1 after an error line.
    int Parameter(std::string_view name, ParameterType type, const char* call) const;
    AnimatorStateInfo Info(int layer, int state, double time) const;
    // The update's steps return false once a callback disabled the animator or replaced its
    // playback; the update then stops.
    bool Alive(std::uint64_t generation) const;
    bool Enter(int layer, int state, std::uint64_t generation);
    bool Exit(int layer, int state, double time, std::uint64_t generation);
    bool FireEvents(const StateDef& state, double from, double to, std::uint64_t generation);
    bool Conditions(const TransitionDef& t) const;
    bool ExitTimeMet(const TransitionDef& t, const StateDef& state, double before,
                     double after) const;
    bool StartTransition(int layer, const TransitionDef& t, std::uint64_t generation);
    bool IKGoalIndex(AvatarIKGoal goal, const char* call, std::size_t& index) const;
    bool CheckLayer(int layer, const char* call) const;
    StateMotion Motion(const StateDef& state) const;
    /// The chain of a goal's bone, or null (logged once) when it is not a usable chain.
    IKChainPose* Chain(std::size_t goal);
    void SolveIK();

    std::shared_ptr<const AnimatorController> mDefinition;
    std::vector<ParameterValue> mParameters;
    std::vector<LayerPlayback> mLayers;
    std::vector<std::unique_ptr<StateBehaviour>> mBehaviours;  // flat, as in the definition
    std::array<IKGoalState, 4> mIK;
    std::array<IKChainPose, 4> mChains;
    mutable std::vector<float> mWeights;  // scratch for blend weights
    Vec3 mDeltaPosition{0};
    Quat mDeltaRotation{1, 0, 0, 0};
    std::uint64_t mGeneration = 0;  // changes when playback is reset under a running update
    std::uint64_t mOrder = 0;
    AnimationSystem* mSystem = nullptr;  // while enabled
    bool mRootMotionReceiver = false;
    bool mInIKPass = false;
};

}  // namespace engine
