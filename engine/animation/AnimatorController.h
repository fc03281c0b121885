#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "engine/core/Result.h"

namespace engine {

/// The kind of an animator parameter.
enum class ParameterType { Float, Int, Bool, Trigger };

/// "float", "int", "bool" or "trigger".
std::string_view ParameterTypeName(ParameterType type);

/// A parameter of a controller, with its starting value.
struct ParameterDef {
    /// The name the animator's calls use.
    std::string name;
    /// Float, integer, bool or trigger.
    ParameterType type = ParameterType::Float;
    float defaultFloat = 0;  ///< for Float
    int defaultInt = 0;  ///< for Int
    bool defaultBool = false;  ///< for Bool (triggers always start unset)
};

/// How a condition compares its parameter: If and IfNot test a bool or trigger, the others
/// compare a float or int parameter with the threshold.
enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

/// One condition of a transition; every condition of a transition must hold.
struct ConditionDef {
    int parameter = 0;  ///< index into AnimatorController::Parameters()
    /// How the parameter is tested.
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;  ///< compared with float and int parameters
};

/// An operation called by name on the animated object when playback passes `time`.
struct ClipEventDef {
    float time = 0;  ///< seconds into the state's clip, 0 to its length
    std::string function;  ///< the message name
};

/// A state behaviour to create, by registered type name, for every animator using the state.
struct BehaviourDef {
    /// The registered state-behaviour type name.
    std::string type;
    Json fields = Json::object();  ///< field values, read through the behaviour's registration
};

/// A transition out of one state (or out of any state).
struct TransitionDef {
    int from = -1;  ///< source state index in the layer; -1 for "any state"
    int to = 0;  ///< destination state index in the layer
    /// All must hold for the transition to fire.
    std::vector<ConditionDef> conditions;
    /// Whether the transition waits for `exitTime`.
    bool hasExitTime = false;
    /// Normalised time of the source at which the transition may fire (needs hasExitTime).
    float exitTime = 1;
    /// Cross-fade length in seconds of animation time; 0 switches at once.
    float duration = 0;
    /// Only for "any state" transitions: whether they may restart the current state.
    bool canTransitionToSelf = false;
};

/// One clip of a blended state: where it sits in the blend space and how it moves the root.
struct BlendClipDef {
    /// Place in the blend space: x alone for a 1D blend, (x, y) for a 2D one.
    Vec2 position{0};
    /// Seconds of one pass of the clip at speed 1.
    float length = 1;
    /// Average root velocity over a pass, object-local, world units per second.
    Vec3 rootVelocity{0};
    /// Average root turn rate about the up axis over a pass, degrees per second.
    float rootTurnSpeed = 0;
};

/// The clips of a blended state and the float parameters that weight them.
struct BlendDef {
    /// Index of the float parameter of the x axis (the only one of a 1D blend).
    int parameterX = -1;
    /// Index of the float parameter of the y axis; -1 for a 1D blend.
    int parameterY = -1;
    /// The clips; a 1D blend keeps them in ascending order of position.x.
    std::vector<BlendClipDef> clips;

    /// Whether it blends over two parameters.
    bool TwoD() const { return parameterY >= 0; }
    /// The weight of every clip at point (x, y) of the blend space, summing to 1: linear
    /// between neighbours in 1D, gradient bands (freeform Cartesian) in 2D. `out` gets one
    /// weight per clip.
    void Weights(float x, float y, std::vector<float>& out) const;
};

/// A named state of a layer.
struct StateDef {
    /// The name Play and the state queries use.
    std::string name;
    /// Clips played together by the state (a blend has several; an empty state has 0).
    int clipCount = 1;
    /// Seconds of one pass of the state's clips at speed 1. A blended state keeps 1 here and
    /// counts its time in passes; its real length follows the blend
    /// (Animator::GetCurrentStateInfo).
    float length = 1;
    /// Whether the state's clips repeat past one pass.
    bool loop = true;
    /// Playback speed multiplier of this state.
    float speed = 1;
    /// Root-motion velocity in the object's local space, world units per second at speed 1.
    Vec3 rootVelocity{0};
    /// Root-motion turn rate about the object's up axis, degrees per second at speed 1.
    float rootTurnSpeed = 0;
    /// Whether the clips, the length and the root motion come from `blend`.
    bool blended = false;
    /// The blend of a blended state.
    BlendDef blend;
    /// Clip events in ascending time order (a blended state gives them in passes, 0 to 1).
    std::vector<ClipEventDef> events;
    /// Behaviours made for every animator using the state.
    std::vector<BehaviourDef> behaviours;
    /// Index of the first of this state's behaviours in the controller's flat behaviour list.
    std::size_t firstBehaviour = 0;
    /// Transitions out of this state, in the order they are checked.
    std::vector<TransitionDef> transitions;
};

/// A layer: an independent state machine.
struct LayerDef {
    /// The name LayerIndex finds.
    std::string name;
    /// Whether the animator runs an IK pass (OnAnimatorIK) for this layer.
    bool ikPass = false;
    /// Index of the state entered when playback starts.
    int defaultState = 0;
    /// The states, by index.
    std::vector<StateDef> states;
    /// Transitions from any state, checked before the current state's own.
    std::vector<TransitionDef> anyStateTransitions;
};

/// A state machine definition read from a controller file. Immutable once loaded and shared by
/// every animator using it; the per-object playback state lives in the Animator.
class AnimatorController {
public:
    /// Reads a definition from JSON; `source` names it in error messages.
    static Result<std::shared_ptr<const AnimatorController>> FromJson(const Json& json,
                                                                      std::string source);
    /// Reads a file relative to the content directory, once: later calls with the same path
    /// return the same definition. Failed loads are not kept.
    static Result<std::shared_ptr<const AnimatorController>> Load(std::string_view relativePath);

    /// The file or name it was read from.
    const std::string& Source() const { return mSource; }
    /// The parameters, by index.
    const std::vector<ParameterDef>& Parameters() const { return mParameters; }
    /// The layers, by index.
    const std::vector<LayerDef>& Layers() const { return mLayers; }
    /// Index of the parameter of that name, or -1.
    int FindParameter(std::string_view name) const;
    /// Index of the layer of that name, or -1.
    int FindLayer(std::string_view name) const;
    /// Index of the state of that name in a layer, or -1 (also for a bad layer).
    int FindState(int layer, std::string_view name) const;
    /// Number of state behaviours over all states and layers.
    std::size_t BehaviourCount() const { return mBehaviourCount; }

private:
    std::string mSource;
    std::vector<ParameterDef> mParameters;
    std::vector<LayerDef> mLayers;
    std::size_t mBehaviourCount = 0;

    friend class ControllerReader;
};

}  // namespace engine
