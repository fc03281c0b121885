#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Result.h"

namespace engine {

/// One vertex of a model: skinned by up to four joints whose weights sum to 1 (all 0 on a
/// model without a skeleton).
struct ModelVertex {
    Vec3 position{0};  ///< model units, before skinning
    Vec3 normal{0, 1, 0};  ///< unit length
    Vec2 uv{0};  ///< texture coordinates, v down as in glTF
    std::array<std::uint8_t, 4> joints{0, 0, 0, 0};  ///< indices into Model::joints
    Vec4 weights{0};  ///< of the four joints
    Vec4 color{1};  ///< the file's vertex colour (RGBA), which multiplies the material's
};

/// An image decoded to 8-bit RGBA rows, top row first.
struct ModelImage {
    int width = 0;  ///< pixels
    int height = 0;  ///< pixels
    std::vector<std::uint8_t> rgba;  ///< width * height * 4 bytes
};

/// How a part of the model is coloured.
struct ModelMaterial {
    std::string name;  ///< as in the file
    Color baseColor{1, 1, 1, 1};  ///< multiplies the texture
    int image = -1;  ///< index into Model::images, or -1 for the colour alone
};

/// A run of triangles drawn with one material.
struct ModelPart {
    int material = 0;  ///< index into Model::materials
    std::uint32_t firstIndex = 0;  ///< into Model::indices
    std::uint32_t indexCount = 0;  ///< three per triangle
};

/// A bone of the skeleton, parents before children.
struct ModelJoint {
    std::string name;  ///< as in the file
    int parent = -1;  ///< index of the parent joint, or -1 for a root
    Vec3 translation{0};  ///< rest pose, relative to the parent
    Quat rotation{1, 0, 0, 0};  ///< rest pose
    Vec3 scale{1};  ///< rest pose
    Mat4 inverseBind{1};  ///< model space to the joint's space at bind time
    Mat4 rootPlacement{1};  ///< for a root: where the file placed the skeleton in the model
};

/// Key frames of one property of one joint, sampled linearly (rotations spherically).
struct ModelChannel {
    enum class Property { Translation, Rotation, Scale };
    int joint = 0;  ///< index into Model::joints
    /// What the values animate.
    Property property = Property::Translation;
    std::vector<float> times;  ///< seconds, ascending
    std::vector<Vec4> values;  ///< xyz for translation and scale, a quaternion's xyzw
};

/// A named animation of the skeleton.
struct ModelClip {
    std::string name;  ///< as in the file
    float length = 0;  ///< seconds: the last key frame's time
    std::vector<ModelChannel> channels;  ///< joints without a channel keep their rest pose
};

/// A model read from a binary glTF file: one vertex and index list for every mesh of the
/// file's scene (static meshes placed where the scene puts them), its materials and images,
/// and for a skinned model the skeleton of its first skin and every clip that moves it.
class Model {
public:
    /// The file or name it was read from.
    std::string source;
    std::vector<ModelVertex> vertices;  ///< every mesh, joined
    std::vector<std::uint32_t> indices;  ///< counter-clockwise triangles
    std::vector<ModelPart> parts;  ///< one per mesh primitive
    std::vector<ModelMaterial> materials;  ///< at least one
    std::vector<ModelImage> images;  ///< what the materials name
    std::vector<ModelJoint> joints;  ///< empty for a static model
    std::vector<ModelClip> clips;  ///< by name, in file order
    Vec3 boundsMin{0};  ///< of the rest pose
    Vec3 boundsMax{0};  ///< of the rest pose

    /// Whether the vertices follow a skeleton.
    bool Skinned() const { return !joints.empty(); }
    /// Index of the clip of that name, or -1.
    int FindClip(std::string_view name) const;

    /// Reads a binary glTF (.glb) from memory; `source` names it in error messages.
    static Result<std::shared_ptr<const Model>> FromGlb(std::string_view bytes, std::string source);
    /// Reads a file relative to the content directory ("models/robot.glb") once: later calls
    /// with the same path return the same model. Failed loads are not kept.
    static Result<std::shared_ptr<const Model>> Load(std::string_view relativePath);
};

/// The most joints a skinned model may have: what one row of the renderer's bone texture holds.
inline constexpr int kMaxModelJoints = 128;

/// One clip's share of a pose.
struct ClipWeight {
    int clip = -1;  ///< index into Model::clips; -1 for the rest pose
    float time = 0;  ///< seconds into the clip, held inside 0..length
    float weight = 1;  ///< shares are normalised over the list
};

/// The joints' local placements of a pose, reused between frames.
struct ModelPose {
    std::vector<Vec3> translation;
    std::vector<Quat> rotation;
    std::vector<Vec3> scale;
    std::vector<Mat4> world;  ///< joint to model space
    std::vector<Mat4> skin;  ///< world * inverseBind: what the vertices are moved by
    std::vector<Quat> clipRotation;  ///< one clip's rotations while they are summed
};

/// Blends the weighted clips into `pose` and works out its joint matrices. Allocates only the
/// first time a pose is used for a model (or a bigger one).
void SamplePose(const Model& model, const ClipWeight* clips, std::size_t count, ModelPose& pose);
/// Only the blend of the joints' local placements (no joint matrices).
void SampleLocalPose(const Model& model, const ClipWeight* clips, std::size_t count,
                     ModelPose& pose);
/// Moves the local placements of the joints `mask` marks `weight` of the way toward `over`'s
/// (a layer played over part of the body).
void OverlayPose(const ModelPose& over, const std::vector<bool>& mask, float weight,
                 ModelPose& pose);
/// The joint matrices of the local placements.
void FinishPose(const Model& model, ModelPose& pose);
/// Marks `joint` and every joint below it; all false when there is no such joint.
std::vector<bool> JointsBelow(const Model& model, std::string_view joint);

}  // namespace engine
