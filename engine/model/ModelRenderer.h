#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Result.h"
#include "engine/model/Model.h"

namespace engine {

class AnimatorController;

/// Which model clips each state of an animator's layer plays: per state, one clip index
/// per clip of the state (a blend's in its order), -1 where the state shows the rest pose.
struct ClipBinding {
    std::vector<std::vector<int>> states;  ///< by state index
    int idle = -1;  ///< the clip played without an animator
};

/// Reads bindings written as "State=clip" or, for a blend, "State=clipA,clipB,..." (one name
/// per blend clip, in the blend's order), and "=clip" for the clip played without an animator.
/// Fails naming the entry when a state or clip is not there or a blend gets the wrong count.
Result<ClipBinding> BindClips(const Model& model, const AnimatorController* controller,
                              const std::vector<std::string>& entries, int layer = 0);

/// Draws a glTF model on its object, placed by `offset`, `turn` and `scale` inside it. A skinned
/// model follows the Animator on its object or the nearest above it: each state plays the
/// clips `clips` binds to it, stretched over the state's own length, and cross-fades blend the
/// poses. The pose is only worked out when something draws it, so a run without a window
/// never samples clips. With `hideShapes`, the primitive shapes of the object and everything
/// below it are not drawn (they still give the object its bounds and visibility), down to an
/// object with a model renderer of its own: one without a model and with `hideShapes` off keeps
/// its shapes (a held gun).
class ModelRenderer : public Component {
public:
    /// The .glb file, relative to the content directory.
    std::string model;
    /// A character's look: repaints the model in this colour by its own brightness, the more
    /// the further the colour is from white (white keeps the model's own colours).
    Color color{1, 1, 1, 1};
    Vec3 offset{0};  ///< of the model in the object, local units
    Vec3 turn{0};  ///< Euler angles in degrees (x, y, z) of the model in the object
    float scale = 1;  ///< of the model in the object
    /// Clip per state of the animator's first layer (see BindClips).
    std::vector<std::string> clips;
    /// Clip per state of the animator's second layer, played over `overJoint` and the joints
    /// below it (aiming over walking) by that layer's share of bound states; a state left out
    /// leaves the first layer's pose.
    std::vector<std::string> overClips;
    /// The joint whose part of the skeleton the second layer moves.
    std::string overJoint;
    /// End joints of the arms the Animator's hand goals reach for: each bends with its parent
    /// and grandparent as a two-bone chain, by the goal's position weight, after the clips.
    std::string leftHand, rightHand;
    /// Joints outside the arm chains that go with the hands onto the goals (a rig whose hand
    /// mesh hangs from a goal bone of its own); empty for none.
    std::string leftGrip, rightGrip;
    /// Whether the object's primitive shapes give way to the model.
    bool hideShapes = true;

    /// Loads the model; a missing or broken file is one error line naming it and draws nothing.
    void OnCreate() override;

    /// The loaded model, or null.
    const Model* Loaded() const { return mModel.get(); }
    /// Model space to world space.
    Mat4 Placement() const;
    /// The joint matrices of this frame's pose, sampled once per frame; null for a static or
    /// missing model.
    const std::vector<Mat4>* Skin();
    /// The pose for the animator's clips as they play now, without the once-per-frame check
    /// (what a benchmark of sampling calls).
    void SamplePoseNow();

private:
    void Bind();
    /// The clips a layer plays, as model clips and times; `bound` gets the share of bound ones.
    void Weigh(const Animator& animator, int layer, const ClipBinding& binding,
               std::vector<ClipWeight>& out, float& bound);

    std::shared_ptr<const Model> mModel;
    const AnimatorController* mBoundTo = nullptr;
    bool mBound = false;
    ClipBinding mBinding;
    ClipBinding mOverBinding;
    struct Arm {
        int end = -1, middle = -1, upper = -1, grip = -1;
    };
    Arm mArms[2];
    /// Bends an arm so that its end lies `weight` of the way to `goal` (model space).
    void Reach(const Arm& arm, const Vec3& goal, float weight);
    std::vector<bool> mOverMask;
    ModelPose mPose;
    ModelPose mOverPose;
    std::vector<PlayingClip> mPlaying;
    std::vector<ClipWeight> mWeights;
    std::uint64_t mSampledFrame = ~std::uint64_t{0};
};

}  // namespace engine
