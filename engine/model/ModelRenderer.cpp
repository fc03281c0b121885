/*
 * Poses a skinned glTF model from the clips an animator is playing and hands the joint matrices to
 * whatever draws it. Skin() is the entry point and samples at most once per frame through
 * SamplePoseNow(), which binds state names to clip indices, turns the playing states into weighted
 * clips, blends them, lays the second layer over part of the skeleton and last bends the arms
 * toward the hand goals. The steps share mPose: local placements are written first, and FinishPose
 * has to run before anything reads its world or skin matrices. Bindings are kept until the
 * animator's controller changes.
 */
#include "engine/model/ModelRenderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/quaternion.hpp>

#include "engine/animation/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Nothing here reads the constant: its initialiser is there to run the registration during static
// initialisation. A field added to the class is not registered until it gets a line here.
const bool kRegistered = Registry::Component<ModelRenderer>("ModelRenderer")
                             .Field("model", &ModelRenderer::model)
                             .Field("color", &ModelRenderer::color)
                             .Field("offset", &ModelRenderer::offset)
                             .Field("turn", &ModelRenderer::turn)
                             .Field("scale", &ModelRenderer::scale)
                             .Field("clips", &ModelRenderer::clips)
                             .Field("overClips", &ModelRenderer::overClips)
                             .Field("overJoint", &ModelRenderer::overJoint)
                             .Field("leftHand", &ModelRenderer::leftHand)
                             .Field("rightHand", &ModelRenderer::rightHand)
                             .Field("leftGrip", &ModelRenderer::leftGrip)
                             .Field("rightGrip", &ModelRenderer::rightGrip)
                             .Field("hideShapes", &ModelRenderer::hideShapes);
}  // namespace

// Resolves names to indices once, so that sampling only has to index vectors. Any bad entry fails
// the whole binding, so the caller gets either a complete table or an error.
Result<ClipBinding> BindClips(const Model& model, const AnimatorController* controller,
                              const std::vector<std::string>& entries, int layerIndex) {
    ClipBinding binding;
    // Null without a controller or with an index out of range. That is an error only once an entry
    // names a state; "=clip" entries need no layer.
    const LayerDef* layer =
        controller && layerIndex >= 0 &&
                static_cast<std::size_t>(layerIndex) < controller->Layers().size()
            ? &controller->Layers()[static_cast<std::size_t>(layerIndex)]
            : nullptr;
    if (layer) {
        binding.states.resize(layer->states.size());
        // Each state starts with one -1 per clip, which already means the rest pose, so states
        // that no entry mentions need no further work.
        for (std::size_t s = 0; s < layer->states.size(); ++s)
            binding.states[s].assign(
                static_cast<std::size_t>(std::max(layer->states[s].clipCount, 0)), -1);
    }
    for (const std::string& entry : entries) {
        const auto fail = [&](const std::string& why) {
            return Result<ClipBinding>::Failure("clip binding \"" + entry + "\": " + why);
        };
        // Splits at the first '=', so a clip name may contain one but a state name may not. Spaces
        // are not trimmed.
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos) return fail("expected State=clip");
        const std::string state = entry.substr(0, eq);
        std::vector<int> found;
        // "Walk=slow,fast" starts at 5, finds the comma at 9 and looks up "slow", then goes on
        // from 10 to the end for "fast". The loop has no condition of its own: it ends after the
        // name that no comma follows.
        for (std::size_t start = eq + 1;;) {
            const std::size_t comma = entry.find(',', start);
            const std::string name =
                entry.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            const int clip = model.FindClip(name);
            if (clip < 0)
                return fail("the model " + model.source + " has no clip \"" + name + "\"");
            found.push_back(clip);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (state.empty()) {
            if (found.size() != 1) return fail("the clip played without an animator is one clip");
            binding.idle = found[0];
            continue;
        }
        if (!layer)
            return fail("no animator layer " + std::to_string(layerIndex) + " to bind states of");
        int index = -1;
        // The search does not stop at a match, so of two states with the same name the last one is
        // bound.
        for (std::size_t s = 0; s < layer->states.size(); ++s)
            if (layer->states[s].name == state) index = static_cast<int>(s);
        if (index < 0)
            return fail(controller->Source() + " has no state \"" + state +
                        "\" in its first layer");
        std::vector<int>& slots = binding.states[static_cast<std::size_t>(index)];
        // The slots were sized from the state's clip count, so a blend of three needs exactly
        // three names. A later entry for the same state replaces the earlier one.
        if (found.size() != slots.size())
            return fail("the state plays " + std::to_string(slots.size()) +
                        " clips, the entry names " + std::to_string(found.size()));
        slots = found;
    }
    return Result<ClipBinding>(std::move(binding));
}

// An empty name is no error. After a failed load mModel stays null, which Skin() and
// SamplePoseNow() test before they touch it.
void ModelRenderer::OnCreate() {
    if (model.empty()) return;
    auto loaded = Model::Load(model);
    if (!loaded.Ok()) {
        Log::Error("ModelRenderer on \"" + Object().Name() + "\": " + loaded.Error());
        return;
    }
    mModel = loaded.Value();
}

// A vertex goes through this from the last factor to the first: scale, turn about z, x and y,
// offset, then the object's own matrix. With scale 2, no turn and offset (0, 1, 0), the point (1,
// 0, 0) lands at (2, 1, 0) in the object.
Mat4 ModelRenderer::Placement() const {
    Mat4 m = glm::translate(Object().LocalToWorld(), offset);
    m = glm::rotate(m, glm::radians(turn.y), Vec3(0, 1, 0));
    m = glm::rotate(m, glm::radians(turn.x), Vec3(1, 0, 0));
    m = glm::rotate(m, glm::radians(turn.z), Vec3(0, 0, 1));
    return glm::scale(m, Vec3(scale));
}

// Needs a loaded model. Runs on every sample but does its work only the first time and when the
// controller has changed, so edits to the clip or joint names in between are not picked up.
void ModelRenderer::Bind() {
    const Animator* animator = Object().GetComponentInParent<Animator>();
    const AnimatorController* controller = animator ? animator->Controller() : nullptr;
    // A model without an animator has a null controller, just like the initial mBoundTo; mBound is
    // what lets that first binding through. Both are set before binding, so a bad entry is logged
    // once and not every frame.
    if (mBound && controller == mBoundTo) return;
    mBound = true;
    mBoundTo = controller;
    auto binding = BindClips(*mModel, controller, clips);
    if (!binding.Ok()) {
        Log::Error("ModelRenderer on \"" + Object().Name() + "\": " + binding.Error());
        mBinding = {};
    } else {
        mBinding = std::move(binding.Value());
    }
    const auto joint = [&](const std::string& name) {
        for (std::size_t j = 0; j < mModel->joints.size(); ++j)
            if (mModel->joints[j].name == name) return static_cast<int>(j);
        return -1;
    };
    // Left is side 0 and right side 1, the same order as the goals in SamplePoseNow().
    const std::string* names[2][2] = {{&leftHand, &leftGrip}, {&rightHand, &rightGrip}};
    for (int side = 0; side < 2; ++side) {
        Arm& arm = mArms[side];
        arm = {};
        if (names[side][0]->empty()) continue;
        // Walks up from the hand through two parents. A -1 on the way carries through to
        // arm.upper, so testing that one index covers a missing hand and a chain that is too
        // short.
        arm.end = joint(*names[side][0]);
        arm.middle = arm.end >= 0 ? mModel->joints[arm.end].parent : -1;
        arm.upper = arm.middle >= 0 ? mModel->joints[arm.middle].parent : -1;
        arm.grip = names[side][1]->empty() ? -1 : joint(*names[side][1]);
        if (arm.upper < 0 || (!names[side][1]->empty() && arm.grip < 0)) {
            Log::Error("ModelRenderer on \"" + Object().Name() + "\": the model " + model +
                       " has no arm ending in \"" + *names[side][0] + "\"" +
                       (names[side][1]->empty() ? "" : " or no joint \"" + *names[side][1] + "\""));
            // Resetting the arm leaves end at -1, by which SamplePoseNow() passes it over.
            arm = {};
        }
    }
    mOverBinding = {};
    mOverMask.clear();
    if (overClips.empty() || !controller) return;
    auto over = BindClips(*mModel, controller, overClips, 1);
    mOverMask = JointsBelow(*mModel, overJoint);
    // A layer without a valid binding or without a single marked joint is given up. The empty mask
    // is what tells SamplePoseNow() to leave the layer out.
    if (!over.Ok() || std::find(mOverMask.begin(), mOverMask.end(), true) == mOverMask.end()) {
        Log::Error("ModelRenderer on \"" + Object().Name() + "\": " +
                   (over.Ok() ? "the model " + model + " has no joint \"" + overJoint + "\""
                              : over.Error()));
        mOverMask.clear();
        return;
    }
    mOverBinding = std::move(over.Value());
}

// Turns the layer's playing clips into entries for the sampler. Unbound ones stay in the list as
// clip -1 with their weight, so on the first layer they pull toward the rest pose, but they do not
// count in `bound`.
void ModelRenderer::Weigh(const Animator& animator, int layer, const ClipBinding& binding,
                          std::vector<ClipWeight>& out, float& bound) {
    out.clear();
    bound = 0;
    animator.PlayingClips(layer, mPlaying);
    for (const PlayingClip& p : mPlaying) {
        // After a failed binding the table is empty, so every playing state is dropped here
        // instead of being indexed.
        if (p.state < 0 || static_cast<std::size_t>(p.state) >= binding.states.size()) continue;
        const std::vector<int>& slots = binding.states[static_cast<std::size_t>(p.state)];
        const int clip = static_cast<std::size_t>(p.clip) < slots.size() ? slots[p.clip] : -1;
        if (clip >= 0) bound += p.weight;
        const float length = clip >= 0 ? mModel->clips[clip].length : 0;
        // The state's own length sets the pace; the clip is stretched over one pass.
        const float pass = p.loop ? p.normalizedTime - std::floor(p.normalizedTime)
                                  : std::min(p.normalizedTime, 1.0f);
        // A looping state at normalizedTime 2.25 is a quarter into its pass, which is 0.5 s of a 2
        // s clip. One that does not loop holds the clip's end from 1 on.
        out.push_back({clip, pass * length, p.weight});
    }
}

void ModelRenderer::SamplePoseNow() {
    if (!mModel || !mModel->Skinned()) return;
    Bind();
    mWeights.clear();
    const Animator* animator = Object().GetComponentInParent<Animator>();
    const bool animated = animator && animator->Controller() && animator->IsActiveAndEnabled();
    float bound = 0;
    if (animated) {
        Weigh(*animator, 0, mBinding, mWeights, bound);
    } else if (mBinding.idle >= 0) {
        const float length = mModel->clips[mBinding.idle].length;
        // The remainder is taken in double and only then narrowed, so a long running time does not
        // make the clip jerky: 10.5 s into a 4 s clip gives 2.5 s. A clip of length 0 would make
        // fmod return NaN.
        const float t =
            length > 0 ? static_cast<float>(std::fmod(Time::UnscaledNow(), double(length))) : 0;
        mWeights.push_back({mBinding.idle, t, 1});
    }
    SampleLocalPose(*mModel, mWeights.data(), mWeights.size(), mPose);
    if (animated && !mOverMask.empty()) {
        Weigh(*animator, 1, mOverBinding, mWeights, bound);
        // Unbound states of the layer leave the body to the first layer.
        std::erase_if(mWeights, [](const ClipWeight& w) { return w.clip < 0; });
        // `bound` becomes the strength of the overlay. With states weighing 0.7 bound and 0.3
        // unbound, the list left over is normalised to the bound clip alone, and the masked joints
        // move 0.7 of the way to it.
        if (bound > 0) {
            SampleLocalPose(*mModel, mWeights.data(), mWeights.size(), mOverPose);
            OverlayPose(mOverPose, mOverMask, bound, mPose);
        }
    }
    // Has to come before the arms, since Reach() starts from the joints' world positions.
    FinishPose(*mModel, mPose);
    if (!animated) return;
    const AvatarIKGoal goals[2] = {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand};
    // Goals are given in world space but the pose's matrices are in model space, so the goals are
    // brought over instead of the pose.
    const Mat4 toModel = glm::inverse(Placement());
    for (int side = 0; side < 2; ++side) {
        const float weight = animator->GetIKPositionWeight(goals[side]);
        if (mArms[side].end < 0 || weight <= 0) continue;
        Reach(mArms[side], Vec3(toModel * Vec4(animator->GetIKPosition(goals[side]), 1)), weight);
    }
}

namespace {
// Turns joint j's world placement by `turn` about its own position, as a change of its local
// placement (which joint scale does not bend).
void TurnJoint(const Model& model, ModelPose& pose, int j, const Quat& turn) {
    const auto ju = static_cast<std::size_t>(j);
    const Vec3 at = Vec3(pose.world[ju][3]);
    const Mat4 turned = glm::translate(Mat4(1), at) * glm::mat4_cast(turn) *
                        glm::translate(Mat4(1), -at) * pose.world[ju];
    const int parent = model.joints[ju].parent;
    const Mat4 above =
        parent >= 0 ? pose.world[static_cast<std::size_t>(parent)] : model.joints[ju].rootPlacement;
    const Mat4 local = glm::inverse(above) * turned;
    // Scale lengthens the columns of the matrix, and quat_cast expects a pure rotation, so each
    // column is brought to unit length first.
    pose.rotation[ju] = glm::normalize(glm::quat_cast(glm::mat3(
        Normalized(Vec3(local[0])), Normalized(Vec3(local[1])), Normalized(Vec3(local[2])))));
}

Quat Between(const Vec3& from, const Vec3& to) {
    const float a = glm::length(from), b = glm::length(to);
    // A vector of no length has no direction, so the answer is no turn rather than a division by
    // zero.
    if (a <= 1e-6f || b <= 1e-6f) return Quat(1, 0, 0, 0);
    return glm::rotation(from / a, to / b);
}
}  // namespace

// Solves the arm as a triangle: the middle joint sets the distance from shoulder to hand, then the
// upper joint sets the direction. Positions a, b and c are taken before any turn.
void ModelRenderer::Reach(const Arm& arm, const Vec3& goal, float weight) {
    const auto pos = [&](int j) { return Vec3(mPose.world[static_cast<std::size_t>(j)][3]); };
    const Vec3 a = pos(arm.upper), b = pos(arm.middle), c = pos(arm.end);
    // The weight moves the target and not the angles: at 0.5 the hand reaches for the point
    // halfway between its animated place and the goal.
    const Vec3 target = glm::mix(c, goal, std::clamp(weight, 0.0f, 1.0f));
    const float upper = glm::length(b - a), lower = glm::length(c - b);
    if (upper <= 1e-6f || lower <= 1e-6f) return;
    // Bend the middle joint so that the chain spans the distance to the target.
    const float reach = std::clamp(glm::length(target - a), std::fabs(upper - lower) + 1e-4f,
                                   upper + lower - 1e-4f);
    // Law of cosines for the angle at the middle joint. Bones of length 1 and 1 with a reach of 1
    // give acos(0.5), 60 degrees.
    const float want = std::acos(std::clamp(
        (upper * upper + lower * lower - reach * reach) / (2 * upper * lower), -1.0f, 1.0f));
    const float now =
        std::acos(std::clamp(glm::dot(Normalized(a - b), Normalized(c - b)), -1.0f, 1.0f));
    // A positive turn about this axis swings the lower bone toward the upper one, so now - want
    // closes the joint when it is too open: from 90 to 60 degrees is a turn of +30. A straight arm
    // has no such axis and borrows one from the vertical; if that fails as well, the bend is left
    // out.
    Vec3 axis = glm::cross(c - b, a - b);
    if (glm::length(axis) <= 1e-6f) axis = glm::cross(c - b, Vec3(0, 1, 0));
    if (glm::length(axis) > 1e-6f) {
        TurnJoint(*mModel, mPose, arm.middle, glm::angleAxis(now - want, Normalized(axis)));
        // The swing below reads the end joint's new position, which the bend changes only once the
        // matrices are worked out again.
        FinishPose(*mModel, mPose);
    }
    // Then swing the whole arm at its upper joint to point at the target.
    TurnJoint(*mModel, mPose, arm.upper, Between(pos(arm.end) - a, target - a));
    FinishPose(*mModel, mPose);
    if (arm.grip >= 0) {
        // The grip joint keeps its turn and moves by what the hand moved.
        const auto g = static_cast<std::size_t>(arm.grip);
        const int parent = mModel->joints[g].parent;
        const Mat4 above = parent >= 0 ? mPose.world[static_cast<std::size_t>(parent)]
                                       : mModel->joints[g].rootPlacement;
        // c is still the hand's place before both turns, so the difference is its whole movement.
        // The grip must hang outside the chain, or it would have been carried along already and
        // move twice.
        const Vec3 moved = Vec3(mPose.world[g][3]) + (pos(arm.end) - c);
        mPose.translation[g] = Vec3(glm::inverse(above) * Vec4(moved, 1));
        FinishPose(*mModel, mPose);
    }
}

// The pointer leads into mPose, so the next sample overwrites what it shows. mSampledFrame starts
// at the largest value, which lets the first call sample.
const std::vector<Mat4>* ModelRenderer::Skin() {
    if (!mModel || !mModel->Skinned()) return nullptr;
    if (mSampledFrame != Time::FrameCount()) {
        mSampledFrame = Time::FrameCount();
        SamplePoseNow();
    }
    return &mPose.skin;
}

}  // namespace engine
