#include "engine/model/ModelRenderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/animation/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
const bool kRegistered = Registry::Component<ModelRenderer>("ModelRenderer")
                             .Field("model", &ModelRenderer::model)
                             .Field("color", &ModelRenderer::color)
                             .Field("offset", &ModelRenderer::offset)
                             .Field("turn", &ModelRenderer::turn)
                             .Field("scale", &ModelRenderer::scale)
                             .Field("clips", &ModelRenderer::clips)
                             .Field("overClips", &ModelRenderer::overClips)
                             .Field("overJoint", &ModelRenderer::overJoint)
                             .Field("hideShapes", &ModelRenderer::hideShapes);
}  // namespace

Result<ClipBinding> BindClips(const Model& model, const AnimatorController* controller,
                              const std::vector<std::string>& entries, int layerIndex) {
    ClipBinding binding;
    const LayerDef* layer =
        controller && layerIndex >= 0 &&
                static_cast<std::size_t>(layerIndex) < controller->Layers().size()
            ? &controller->Layers()[static_cast<std::size_t>(layerIndex)]
            : nullptr;
    if (layer) {
        binding.states.resize(layer->states.size());
        for (std::size_t s = 0; s < layer->states.size(); ++s)
            binding.states[s].assign(
                static_cast<std::size_t>(std::max(layer->states[s].clipCount, 0)), -1);
    }
    for (const std::string& entry : entries) {
        const auto fail = [&](const std::string& why) {
            return Result<ClipBinding>::Failure("clip binding \"" + entry + "\": " + why);
        };
        const std::size_t eq = entry.find('=');
        if (eq == std::string::npos) return fail("expected State=clip");
        const std::string state = entry.substr(0, eq);
        std::vector<int> found;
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
        for (std::size_t s = 0; s < layer->states.size(); ++s)
            if (layer->states[s].name == state) index = static_cast<int>(s);
        if (index < 0)
            return fail(controller->Source() + " has no state \"" + state +
                        "\" in its first layer");
        std::vector<int>& slots = binding.states[static_cast<std::size_t>(index)];
        if (found.size() != slots.size())
            return fail("the state plays " + std::to_string(slots.size()) +
                        " clips, the entry names " + std::to_string(found.size()));
        slots = found;
    }
    return Result<ClipBinding>(std::move(binding));
}

void ModelRenderer::OnCreate() {
    if (model.empty()) return;
    auto loaded = Model::Load(model);
    if (!loaded.Ok()) {
        Log::Error("ModelRenderer on \"" + Object().Name() + "\": " + loaded.Error());
        return;
    }
    mModel = loaded.Value();
}

Mat4 ModelRenderer::Placement() const {
    Mat4 m = glm::translate(Object().LocalToWorld(), offset);
    m = glm::rotate(m, glm::radians(turn.y), Vec3(0, 1, 0));
    m = glm::rotate(m, glm::radians(turn.x), Vec3(1, 0, 0));
    m = glm::rotate(m, glm::radians(turn.z), Vec3(0, 0, 1));
    return glm::scale(m, Vec3(scale));
}

void ModelRenderer::Bind() {
    const Animator* animator = Object().GetComponentInParent<Animator>();
    const AnimatorController* controller = animator ? animator->Controller() : nullptr;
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
    mOverBinding = {};
    mOverMask.clear();
    if (overClips.empty() || !controller) return;
    auto over = BindClips(*mModel, controller, overClips, 1);
    mOverMask = JointsBelow(*mModel, overJoint);
    if (!over.Ok() || std::find(mOverMask.begin(), mOverMask.end(), true) == mOverMask.end()) {
        Log::Error("ModelRenderer on \"" + Object().Name() + "\": " +
                   (over.Ok() ? "the model " + model + " has no joint \"" + overJoint + "\""
                              : over.Error()));
        mOverMask.clear();
        return;
    }
    mOverBinding = std::move(over.Value());
}

void ModelRenderer::Weigh(const Animator& animator, int layer, const ClipBinding& binding,
                          std::vector<ClipWeight>& out, float& bound) {
    out.clear();
    bound = 0;
    animator.PlayingClips(layer, mPlaying);
    for (const PlayingClip& p : mPlaying) {
        if (p.state < 0 || static_cast<std::size_t>(p.state) >= binding.states.size()) continue;
        const std::vector<int>& slots = binding.states[static_cast<std::size_t>(p.state)];
        const int clip = static_cast<std::size_t>(p.clip) < slots.size() ? slots[p.clip] : -1;
        if (clip >= 0) bound += p.weight;
        const float length = clip >= 0 ? mModel->clips[clip].length : 0;
        // The state's own length sets the pace; the clip is stretched over one pass.
        const float pass = p.loop ? p.normalizedTime - std::floor(p.normalizedTime)
                                  : std::min(p.normalizedTime, 1.0f);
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
        const float t =
            length > 0 ? static_cast<float>(std::fmod(Time::UnscaledNow(), double(length))) : 0;
        mWeights.push_back({mBinding.idle, t, 1});
    }
    SampleLocalPose(*mModel, mWeights.data(), mWeights.size(), mPose);
    if (animated && !mOverMask.empty()) {
        Weigh(*animator, 1, mOverBinding, mWeights, bound);
        // Unbound states of the layer leave the body to the first layer.
        std::erase_if(mWeights, [](const ClipWeight& w) { return w.clip < 0; });
        if (bound > 0) {
            SampleLocalPose(*mModel, mWeights.data(), mWeights.size(), mOverPose);
            OverlayPose(mOverPose, mOverMask, bound, mPose);
        }
    }
    FinishPose(*mModel, mPose);
}

const std::vector<Mat4>* ModelRenderer::Skin() {
    if (!mModel || !mModel->Skinned()) return nullptr;
    if (mSampledFrame != Time::FrameCount()) {
        mSampledFrame = Time::FrameCount();
        SamplePoseNow();
    }
    return &mPose.skin;
}

}  // namespace engine
