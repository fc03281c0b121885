/*
 * Turns a binary glTF file into a Model the engine can draw, and works out where its joints stand
 * while clips play. Loading goes from Model::Load through the per-context cache to Model::FromGlb,
 * where a Reader copies nodes, materials, skeleton, meshes and clips in that order, since the
 * later steps use tables the earlier ones fill. Posing has two halves: SampleLocalPose blends
 * weighted clips into local joint placements, and FinishPose chains these into world and skin
 * matrices. OverlayPose changes the local half only, so it belongs between the two. Both halves
 * rely on joints being stored parents first, which the Reader arranges.
 */
#include "engine/model/Model.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#include <stb_image.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>
#include <map>

#include "engine/core/Context.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"

namespace engine {

namespace {

using ModelPtr = std::shared_ptr<const Model>;

// Models by the name they were loaded under. The transparent comparison lets Load look up a
// string_view without building a string first, and the cache's shared pointer keeps a model alive
// after its users let go.
struct ModelCache {
    std::map<std::string, ModelPtr, std::less<>> models;
};

// Copies one parsed file into one Model, checking each index it follows before using it. It holds
// references to both, so they must outlive it. A failed read leaves the Model partly filled, so
// the caller has to drop it, as FromGlb does.
class Reader {
public:
    Reader(const tinygltf::Model& file, Model& out) : mFile(file), mOut(out) {}

    bool Read() {
        if (mFile.scenes.empty() && mFile.nodes.empty()) return Fail("the file holds no scene");
        // The order matters: Meshes needs the placements from Nodes, the material count from
        // Materials and the joint numbers from Skeleton, and Clips needs the joint numbers too.
        if (!Nodes() || !Materials() || !Skeleton() || !Meshes() || !Clips()) return false;
        // Meshes skips unplaced nodes and primitives that are not triangle lists without failing,
        // so a file can pass the steps above and still leave nothing to draw.
        if (mOut.indices.empty()) return Fail("the file holds no triangles");
        return true;
    }
    const std::string& Error() const { return mError; }

private:
    // Keeps the first message, which comes from closest to the cause, and returns false so that a
    // check can report and leave in one statement.
    bool Fail(std::string message) {
        if (mError.empty()) mError = std::move(message);
        return false;
    }

    static Mat4 LocalMatrix(const tinygltf::Node& n) {
        // A node with a full matrix uses it alone and ignores separate parts. Both glTF and glm
        // store matrices column by column, so the sixteen values copy straight across.
        if (n.matrix.size() == 16) {
            Mat4 m;
            for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[i]);
            return m;
        }
        // Each step multiplies on the right, so a point is scaled first, then rotated, then moved:
        // with scale 2 and translation (1, 0, 0), the point (1, 0, 0) lands on (3, 0, 0).
        Mat4 m(1);
        if (n.translation.size() == 3)
            m = glm::translate(m, Vec3(n.translation[0], n.translation[1], n.translation[2]));
        // glTF stores a quaternion as x, y, z, w while the constructor takes w first, hence index
        // 3 in front.
        if (n.rotation.size() == 4)
            m = m * glm::mat4_cast(
                        Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                             static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
        if (n.scale.size() == 3) m = glm::scale(m, Vec3(n.scale[0], n.scale[1], n.scale[2]));
        return m;
    }

    // Every node's parent and world placement; nodes outside the scene stay unplaced.
    bool Nodes() {
        const std::size_t n = mFile.nodes.size();
        mParent.assign(n, -1);
        mWorld.assign(n, Mat4(1));
        mPlaced.assign(n, false);
        for (std::size_t i = 0; i < n; ++i)
            for (int child : mFile.nodes[i].children) {
                if (child < 0 || static_cast<std::size_t>(child) >= n)
                    return Fail("node " + std::to_string(i) + " names a child that is not there");
                // With at most one parent per node, mParent can hold a single number and a node
                // has one world placement.
                if (mParent[child] >= 0)
                    return Fail("node " + std::to_string(child) + " has two parents");
                mParent[child] = static_cast<int>(i);
            }
        std::vector<int> roots;
        // A file that names no default scene gets its first one. If that scene does not exist
        // either, the parentless nodes serve as roots instead.
        const int sceneIndex = mFile.defaultScene >= 0 ? mFile.defaultScene : 0;
        if (!mFile.scenes.empty() && static_cast<std::size_t>(sceneIndex) < mFile.scenes.size())
            roots = mFile.scenes[sceneIndex].nodes;
        else
            for (std::size_t i = 0; i < n; ++i)
                if (mParent[i] < 0) roots.push_back(static_cast<int>(i));
        // Nodes still to be placed, each with the world matrix of its parent. An explicit stack
        // keeps a deep tree from using up the call stack.
        std::vector<std::pair<int, Mat4>> open;
        for (int r : roots) {
            if (r < 0 || static_cast<std::size_t>(r) >= n)
                return Fail("the scene names a node that is not there");
            open.emplace_back(r, Mat4(1));
        }
        std::size_t visits = 0;
        while (!open.empty()) {
            // This has to be a copy, because the pop on the next line destroys the entry it came
            // from.
            auto [node, above] = open.back();
            open.pop_back();
            // A node reached a second time means a loop, or a root that also hangs below another
            // root. Either way the walk stops here instead of running on.
            if (mPlaced[node] || ++visits > n) return Fail("the node tree has a cycle");
            mPlaced[node] = true;
            mWorld[node] = above * LocalMatrix(mFile.nodes[node]);
            for (int child : mFile.nodes[node].children) open.emplace_back(child, mWorld[node]);
        }
        return true;
    }

    bool Materials() {
        // Images go first and one is written per file image, so an image number in the file stays
        // valid in the Model and the materials below can be checked against the finished list.
        for (const tinygltf::Image& image : mFile.images) {
            ModelImage out;
            out.width = image.width;
            out.height = image.height;
            const int components = image.component;
            if (image.width <= 0 || image.height <= 0 || components < 1 || components > 4 ||
                image.bits != 8)
                return Fail("image \"" + image.name + "\" is not an 8-bit picture");
            // Widened before multiplying, so that large pictures do not overflow int.
            const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
            if (image.image.size() < pixels * components)
                return Fail("image \"" + image.name + "\" is cut short");
            out.rgba.resize(pixels * 4);
            for (std::size_t p = 0; p < pixels; ++p) {
                const unsigned char* s = &image.image[p * components];
                std::uint8_t* d = &out.rgba[p * 4];
                // Widens to four channels by component count: 1 is grey, 2 is grey with alpha, 3
                // is RGB and 4 is RGBA. A grey-alpha pixel (90, 128) becomes (90, 90, 90, 128),
                // and a picture without alpha gets 255.
                d[0] = s[0];
                d[1] = components >= 3 ? s[1] : s[0];
                d[2] = components >= 3 ? s[2] : s[0];
                d[3] = components == 4 ? s[3] : components == 2 ? s[1] : 255;
            }
            mOut.images.push_back(std::move(out));
        }
        for (const tinygltf::Material& m : mFile.materials) {
            ModelMaterial out;
            out.name = m.name;
            const auto& factor = m.pbrMetallicRoughness.baseColorFactor;
            if (factor.size() == 4)
                out.baseColor = Color{static_cast<float>(factor[0]), static_cast<float>(factor[1]),
                                      static_cast<float>(factor[2]), static_cast<float>(factor[3])};
            const int texture = m.pbrMetallicRoughness.baseColorTexture.index;
            if (texture >= 0) {
                if (static_cast<std::size_t>(texture) >= mFile.textures.size())
                    return Fail("material \"" + m.name + "\" names a texture that is not there");
                const int source = mFile.textures[texture].source;
                if (source < 0 || static_cast<std::size_t>(source) >= mOut.images.size())
                    return Fail("material \"" + m.name + "\" names an image that is not there");
                out.image = source;
            }
            mOut.materials.push_back(std::move(out));
        }
        // Guarantees that material 0 exists, which Meshes falls back on for a part that names
        // none. The -1 means no image.
        if (mOut.materials.empty()) mOut.materials.push_back({"default", Color{1, 1, 1, 1}, -1});
        return true;
    }

    // Reads an accessor as floats (normalised integers scaled to 0..1), `width` per element.
    bool Floats(int index, int width, std::vector<float>& out, const std::string& what) {
        // Callers reuse their vectors between parts and channels, so the old contents must go.
        // After a failure the vector may be empty or half filled and is not to be read.
        out.clear();
        if (index < 0 || static_cast<std::size_t>(index) >= mFile.accessors.size())
            return Fail(what + ": no such accessor");
        const tinygltf::Accessor& a = mFile.accessors[index];
        const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
        // The width is checked up front because callers index the result in steps of it without
        // looking again.
        if (components != width)
            return Fail(what + ": expected " + std::to_string(width) + " values per element");
        if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= mFile.bufferViews.size())
            return Fail(what + ": the accessor has no data");
        const tinygltf::BufferView& view = mFile.bufferViews[a.bufferView];
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= mFile.buffers.size())
            return Fail(what + ": the data names a buffer that is not there");
        const std::vector<unsigned char>& data = mFile.buffers[view.buffer].data;
        const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
        if (size <= 0) return Fail(what + ": unknown component type");
        // A stride of 0 means the elements are packed tightly, so three floats step by 12 bytes.
        // Interleaved data gives its own, larger step.
        const std::size_t stride = view.byteStride ? view.byteStride : std::size_t(size) * width;
        const std::size_t start = view.byteOffset + a.byteOffset;
        // The last element needs only its own bytes, not a whole stride: ten elements of three
        // floats at stride 32 end at 32 * 9 + 12 = 300 bytes past the start, not 320. The end must
        // lie within both the buffer and the view. The count test keeps count - 1 from wrapping
        // round at zero.
        if (a.count > 0 && (start + stride * (a.count - 1) + std::size_t(size) * width >
                            std::min<std::size_t>(data.size(), view.byteOffset + view.byteLength)))
            return Fail(what + ": the data runs past its buffer");
        out.resize(a.count * width);
        for (std::size_t e = 0; e < a.count; ++e)
            for (int c = 0; c < width; ++c) {
                const unsigned char* p = &data[start + stride * e + std::size_t(size) * c];
                float v = 0;
                switch (a.componentType) {
                    case TINYGLTF_COMPONENT_TYPE_FLOAT:
                        // Values are copied out with memcpy because a byte buffer gives no promise
                        // of alignment for wider types.
                        std::memcpy(&v, p, 4);
                        break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                        v = a.normalized ? *p / 255.0f : *p;
                        break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                        std::uint16_t s;
                        std::memcpy(&s, p, 2);
                        v = a.normalized ? s / 65535.0f : s;
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                        std::uint32_t s;
                        std::memcpy(&s, p, 4);
                        v = static_cast<float>(s);
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_BYTE:
                        // Signed normalised values map to -1..1. The range has one more negative
                        // step than positive, so -128 / 127 would fall just below -1 and is held
                        // there. The 16-bit case does the same.
                        v = a.normalized
                                ? std::max(*reinterpret_cast<const signed char*>(p) / 127.0f, -1.0f)
                                : *reinterpret_cast<const signed char*>(p);
                        break;
                    case TINYGLTF_COMPONENT_TYPE_SHORT: {
                        std::int16_t s;
                        std::memcpy(&s, p, 2);
                        v = a.normalized ? std::max(s / 32767.0f, -1.0f) : s;
                        break;
                    }
                    // Types that have a known size but no case above, such as doubles, end up
                    // here.
                    default:
                        return Fail(what + ": unknown component type");
                }
                // A NaN compares false with everything, so it would slip through the range checks
                // that Meshes makes on joints and indices before casting them.
                if (!std::isfinite(v)) return Fail(what + ": a value is not a number");
                out[e * width + c] = v;
            }
        return true;
    }

    // The first skin's joints, parents first, with their rest pose and inverse bind matrices.
    bool Skeleton() {
        // A file without a skin is a plain static model: joints stay empty, and Clips then reads
        // nothing.
        if (mFile.skins.empty()) return true;
        const tinygltf::Skin& skin = mFile.skins[0];
        const std::size_t count = skin.joints.size();
        if (count == 0) return Fail("skin \"" + skin.name + "\" has no joints");
        if (count > static_cast<std::size_t>(kMaxModelJoints))
            return Fail("skin \"" + skin.name + "\" has " + std::to_string(count) +
                        " joints; at most " + std::to_string(kMaxModelJoints) + " are drawn");
        std::vector<float> inverse;
        if (skin.inverseBindMatrices >= 0) {
            if (!Floats(skin.inverseBindMatrices, 16, inverse,
                        "skin \"" + skin.name + "\" inverse binds"))
                return false;
            if (inverse.size() < count * 16)
                return Fail("skin \"" + skin.name + "\" has fewer inverse binds than joints");
        }
        // Two numberings meet here. Mesh vertices and inverse binds use the order of the skin's
        // list, while the Model uses its own sorted order. This table leads from a node to the
        // skin's order, and mSkinToJoint leads on to the Model's.
        mJointOfNode.assign(mFile.nodes.size(), -1);
        for (std::size_t j = 0; j < count; ++j) {
            const int node = skin.joints[j];
            // A node listed twice would make the way from node to joint ambiguous, so each may
            // appear once.
            if (node < 0 || static_cast<std::size_t>(node) >= mFile.nodes.size() ||
                mJointOfNode[node] >= 0)
                return Fail("skin \"" + skin.name + "\" names a joint node twice or not at all");
            mJointOfNode[node] = static_cast<int>(j);
        }
        // Depth of each joint among joints, so that sorting by it puts parents first.
        auto jointParent = [&](int node) {
            for (int p = mParent[node]; p >= 0; p = mParent[p])
                if (mJointOfNode[p] >= 0) return p;
            return -1;
        };
        // The number of joints above each one. A parent has a smaller depth than its child, which
        // is what the sort needs.
        std::vector<int> depth(count, 0);
        for (std::size_t j = 0; j < count; ++j)
            for (int p = jointParent(skin.joints[j]); p >= 0; p = jointParent(p)) ++depth[j];
        std::vector<int> order(count);
        for (std::size_t j = 0; j < count; ++j) order[j] = static_cast<int>(j);
        // For a skin listing arm, hand, root the depths are 1, 2, 0, so order becomes 2, 0, 1 and
        // mSkinToJoint becomes 1, 2, 0. The stable sort keeps joints of equal depth in the skin's
        // order.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return depth[a] < depth[b]; });
        mSkinToJoint.assign(count, 0);
        // Filled completely before the joints are built, because the loop below looks up parents
        // through it.
        for (std::size_t k = 0; k < count; ++k) mSkinToJoint[order[k]] = static_cast<int>(k);
        for (std::size_t k = 0; k < count; ++k) {
            const int j = order[k];
            const int node = skin.joints[j];
            const tinygltf::Node& n = mFile.nodes[node];
            ModelJoint joint;
            joint.name = n.name;
            const int parentNode = jointParent(node);
            joint.parent = parentNode >= 0 ? mSkinToJoint[mJointOfNode[parentNode]] : -1;
            // A top joint may hang below nodes that are not joints. Their combined placement is
            // kept here, and FinishPose starts the chain from it.
            if (joint.parent < 0 && mParent[node] >= 0) joint.rootPlacement = mWorld[mParent[node]];
            Mat4 local = LocalMatrix(n);
            Vec3 skew;
            Vec4 perspective;
            // Channels replace translation, rotation and scale separately, so a matrix has to be
            // split into the three. Skew and perspective are only there because the call asks for
            // them.
            if (n.matrix.size() == 16)
                glm::decompose(local, joint.scale, joint.rotation, joint.translation, skew,
                               perspective);
            else {
                if (n.translation.size() == 3)
                    joint.translation = Vec3(n.translation[0], n.translation[1], n.translation[2]);
                if (n.rotation.size() == 4)
                    joint.rotation =
                        Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                             static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]));
                if (n.scale.size() == 3) joint.scale = Vec3(n.scale[0], n.scale[1], n.scale[2]);
            }
            // Inverse binds follow the skin's order, so they are read at j and not at the sorted
            // position k. For a skin without any, the joint keeps its default matrix.
            if (!inverse.empty())
                std::memcpy(glm::value_ptr(joint.inverseBind), &inverse[j * 16],
                            sizeof(float) * 16);
            mOut.joints.push_back(std::move(joint));
        }
        return true;
    }

    // Appends the triangles of each placed node to one shared vertex and index list, with a
    // ModelPart for each primitive that has any. A mesh used by two nodes is written twice, once
    // per placement.
    bool Meshes() {
        std::vector<float> positions, normals, uvs, joints, weights, colors;
        for (std::size_t node = 0; node < mFile.nodes.size(); ++node) {
            const tinygltf::Node& n = mFile.nodes[node];
            // Nodes that the walk in Nodes never reached are not part of the scene, so their
            // meshes are left out.
            if (n.mesh < 0 || !mPlaced[node]) continue;
            if (static_cast<std::size_t>(n.mesh) >= mFile.meshes.size())
                return Fail("node \"" + n.name + "\" names a mesh that is not there");
            const tinygltf::Mesh& mesh = mFile.meshes[n.mesh];
            const bool skinned = n.skin >= 0;
            if (skinned && n.skin != 0)
                return Fail("mesh \"" + mesh.name + "\" uses a second skin");
            // The joints place a skinned mesh, so its vertices stay as stored; applying the node's
            // own placement as well would move them twice. Other meshes have the placement worked
            // into their vertices.
            const Mat4 place = skinned ? Mat4(1) : mWorld[node];
            // Normals need the inverse transpose to stay perpendicular under uneven scale. The
            // result can change their length, which is why they are normalised again below.
            const glm::mat3 turn = glm::inverseTranspose(glm::mat3(place));
            for (std::size_t pi = 0; pi < mesh.primitives.size(); ++pi) {
                const tinygltf::Primitive& p = mesh.primitives[pi];
                const std::string what = "mesh \"" + mesh.name + "\" part " + std::to_string(pi);
                // The value -1 stands for a primitive without a mode, which glTF defines as
                // triangles. Strips, lines and points are passed over without an error.
                if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) continue;
                auto attribute = [&](const char* name) {
                    auto it = p.attributes.find(name);
                    return it == p.attributes.end() ? -1 : it->second;
                };
                if (!Floats(attribute("POSITION"), 3, positions, what + " positions")) return false;
                const std::size_t count = positions.size() / 3;
                // Emptied for each part, because an absent attribute skips its read and the
                // previous part's values would otherwise be taken for this one's.
                normals.clear();
                uvs.clear();
                joints.clear();
                weights.clear();
                if (attribute("NORMAL") >= 0 &&
                    !Floats(attribute("NORMAL"), 3, normals, what + " normals"))
                    return false;
                if (attribute("TEXCOORD_0") >= 0 &&
                    !Floats(attribute("TEXCOORD_0"), 2, uvs, what + " texture coordinates"))
                    return false;
                colors.clear();
                int colorWidth = 0;
                if (const int c = attribute("COLOR_0"); c >= 0) {
                    // Floats makes the same check, but the accessor's type is needed before that
                    // call to choose between three and four values.
                    if (static_cast<std::size_t>(c) >= mFile.accessors.size())
                        return Fail(what + " colours: no such accessor");
                    colorWidth = mFile.accessors[c].type == TINYGLTF_TYPE_VEC3 ? 3 : 4;
                    if (!Floats(c, colorWidth, colors, what + " colours")) return false;
                    if (colors.size() != count * colorWidth)
                        return Fail(what + ": its attributes differ in length");
                }
                // Both attributes are required on a skinned part: a missing one gives -1, which
                // Floats reports as no such accessor.
                if (skinned && (!Floats(attribute("JOINTS_0"), 4, joints, what + " joints") ||
                                !Floats(attribute("WEIGHTS_0"), 4, weights, what + " weights")))
                    return false;
                if ((!normals.empty() && normals.size() != count * 3) ||
                    (!uvs.empty() && uvs.size() != count * 2) ||
                    (skinned && (joints.size() != count * 4 || weights.size() != count * 4)))
                    return Fail(what + ": its attributes differ in length");
                // Indices in the file count from the start of their own part. Adding this moves
                // them into the shared list, so with 100 vertices already stored, index 5 becomes
                // 105.
                const auto base = static_cast<std::uint32_t>(mOut.vertices.size());
                for (std::size_t v = 0; v < count; ++v) {
                    ModelVertex out;
                    out.position = Vec3(place * Vec4(positions[v * 3], positions[v * 3 + 1],
                                                     positions[v * 3 + 2], 1));
                    if (!normals.empty()) {
                        const Vec3 nn =
                            turn * Vec3(normals[v * 3], normals[v * 3 + 1], normals[v * 3 + 2]);
                        const float len = glm::length(nn);
                        // A normal of zero length cannot be normalised without dividing by zero,
                        // so it points up instead.
                        out.normal = len > 0 ? nn / len : Vec3(0, 1, 0);
                    }
                    if (!uvs.empty()) out.uv = Vec2(uvs[v * 2], uvs[v * 2 + 1]);
                    if (colorWidth > 0) {
                        const float* c = &colors[v * colorWidth];
                        out.color = Vec4(c[0], c[1], c[2], colorWidth == 4 ? c[3] : 1);
                    }
                    if (skinned) {
                        float sum = 0;
                        for (int k = 0; k < 4; ++k) {
                            const float j = joints[v * 4 + k];
                            // Checked for all four slots, even those with no weight, because each
                            // one is looked up in mSkinToJoint.
                            if (j < 0 || j >= static_cast<float>(mSkinToJoint.size()))
                                return Fail(what + ": vertex " + std::to_string(v) +
                                            " names a joint that is not there");
                            out.joints[k] = static_cast<std::uint8_t>(
                                mSkinToJoint[static_cast<std::size_t>(j)]);
                            // Negative weights count as none, and the rest are scaled to a sum of
                            // 1: weights 0.6, 0.2, 0, 0 become 0.75, 0.25, 0, 0. A vertex with no
                            // weight at all follows its first joint fully, since zero weights
                            // would collapse it.
                            out.weights[k] = std::max(weights[v * 4 + k], 0.0f);
                            sum += out.weights[k];
                        }
                        if (sum > 0)
                            out.weights /= sum;
                        else
                            out.weights = Vec4(1, 0, 0, 0);
                    }
                    mOut.vertices.push_back(out);
                }
                ModelPart part;
                part.material = p.material >= 0 ? p.material : 0;
                if (static_cast<std::size_t>(part.material) >= mOut.materials.size())
                    return Fail(what + ": names a material that is not there");
                part.firstIndex = static_cast<std::uint32_t>(mOut.indices.size());
                if (p.indices >= 0) {
                    std::vector<float> index;
                    if (!Floats(p.indices, 1, index, what + " indices")) return false;
                    for (float i : index) {
                        // Compared with this part's own vertex count, so a part can't reach into
                        // the vertices of another.
                        if (i < 0 || i >= static_cast<float>(count))
                            return Fail(what + ": an index lies outside its vertices");
                        mOut.indices.push_back(base + static_cast<std::uint32_t>(i));
                    }
                } else {
                    // Without an index list the vertices are taken in order, three to a triangle.
                    for (std::size_t v = 0; v < count; ++v)
                        mOut.indices.push_back(base + static_cast<std::uint32_t>(v));
                }
                // Integer division drops an unfinished triangle at the end: 8 indices give 8 / 3 *
                // 3 = 6. A part left with none gets no entry, though its vertices stay in the
                // list.
                const std::size_t whole = (mOut.indices.size() - part.firstIndex) / 3 * 3;
                mOut.indices.resize(part.firstIndex + whole);
                part.indexCount = static_cast<std::uint32_t>(whole);
                if (part.indexCount > 0) mOut.parts.push_back(part);
            }
        }
        // The box covers the vertices as stored. For a skinned mesh that means before any pose, so
        // an animated joint can carry vertices outside it.
        if (!mOut.vertices.empty()) {
            mOut.boundsMin = mOut.boundsMax = mOut.vertices.front().position;
            for (const ModelVertex& v : mOut.vertices) {
                mOut.boundsMin = glm::min(mOut.boundsMin, v.position);
                mOut.boundsMax = glm::max(mOut.boundsMax, v.position);
            }
        }
        return true;
    }

    bool Clips() {
        if (mOut.joints.empty()) return true;
        std::vector<float> times, values;
        for (const tinygltf::Animation& a : mFile.animations) {
            ModelClip clip;
            clip.name = a.name;
            for (std::size_t ci = 0; ci < a.channels.size(); ++ci) {
                const tinygltf::AnimationChannel& c = a.channels[ci];
                const std::string what = "clip \"" + a.name + "\" channel " + std::to_string(ci);
                // The bounds check must come before the lookup in mJointOfNode, which is sized by
                // the file's nodes.
                if (c.target_node < 0 ||
                    static_cast<std::size_t>(c.target_node) >= mJointOfNode.size() ||
                    mJointOfNode[c.target_node] < 0)
                    continue;  // moves something other than the skeleton
                ModelChannel channel;
                channel.joint = mSkinToJoint[mJointOfNode[c.target_node]];
                int width = 3;
                if (c.target_path == "translation")
                    channel.property = ModelChannel::Property::Translation;
                else if (c.target_path == "rotation") {
                    channel.property = ModelChannel::Property::Rotation;
                    width = 4;
                } else if (c.target_path == "scale")
                    channel.property = ModelChannel::Property::Scale;
                else
                    continue;  // morph weights are not drawn
                if (c.sampler < 0 || static_cast<std::size_t>(c.sampler) >= a.samplers.size())
                    return Fail(what + ": names a sampler that is not there");
                const tinygltf::AnimationSampler& s = a.samplers[c.sampler];
                if (!Floats(s.input, 1, times, what + " times") ||
                    !Floats(s.output, width, values, what + " values"))
                    return false;
                const bool cubic = s.interpolation == "CUBICSPLINE";
                const std::size_t keys = times.size();
                // A cubic spline stores an in-tangent, a value and an out-tangent per key, so four
                // rotation keys need 4 * 4 * 3 = 48 numbers. At least one key is required because
                // Sample reads the first and last without asking.
                if (keys == 0 || values.size() != keys * width * (cubic ? 3 : 1))
                    return Fail(what + ": its times and values differ in count");
                // Sample searches the times by bisection, which needs them in ascending order.
                // Equal neighbours are allowed and make a jump.
                for (std::size_t k = 1; k < keys; ++k)
                    if (times[k] < times[k - 1]) return Fail(what + ": its times go back");
                channel.times = times;
                channel.values.resize(keys);
                for (std::size_t k = 0; k < keys; ++k) {
                    // A cubic spline's key value sits between its two tangents.
                    const float* v = &values[(cubic ? k * 3 + 1 : k) * width];
                    // With width 3, cubic key 2 is read from (2 * 3 + 1) * 3 = 21. Translations
                    // and scales leave the fourth number at 0.
                    channel.values[k] = Vec4(v[0], v[1], v[2], width == 4 ? v[3] : 0);
                }
                clip.length = std::max(clip.length, times.back());
                clip.channels.push_back(std::move(channel));
            }
            // A clip is kept even when none of its channels move a joint, so clip numbers match
            // the file's animation order.
            mOut.clips.push_back(std::move(clip));
        }
        return true;
    }

    const tinygltf::Model& mFile;
    Model& mOut;
    std::string mError;
    // By node: the parent's number, or -1 for a node without one.
    std::vector<int> mParent;
    // By node: its world matrix, meaningful only where mPlaced is set.
    std::vector<Mat4> mWorld;
    std::vector<bool> mPlaced;
    // By node: its position in the skin's joint list, or -1. This is not yet the Model's joint
    // number.
    std::vector<int> mJointOfNode;
    // By position in the skin's joint list: the joint's number in the Model, where parents come
    // first.
    std::vector<int> mSkinToJoint;
};

// Blends linearly between the keys around a time and holds the end values outside them. It also
// reports the key at or before that time, with which SampleLocalPose does its own spherical blend
// for rotations. Needs at least one key and ascending times, as Clips ensures.
template <class V>
V Sample(const ModelChannel& c, float time, std::size_t& key) {
    const std::vector<float>& t = c.times;
    if (time <= t.front()) {
        key = 0;
        return c.values.front();
    }
    if (time >= t.back()) {
        key = t.size() - 1;
        return c.values.back();
    }
    // upper_bound finds the first key later than the time, so the one before it starts the span.
    // For times 0, 1, 2 and time 1.5 it finds 2, giving i = 1 and f = 0.5. The early returns above
    // guarantee that both neighbours exist.
    const std::size_t i =
        static_cast<std::size_t>(std::upper_bound(t.begin(), t.end(), time) - t.begin()) - 1;
    key = i;
    const float span = t[i + 1] - t[i];
    const float f = span > 0 ? (time - t[i]) / span : 0;
    return c.values[i] * (1 - f) + c.values[i + 1] * f;
}

}  // namespace

// Returns the first clip of that name, or -1. SampleLocalPose takes -1 as a clip that leaves the
// rest pose alone.
int Model::FindClip(std::string_view name) const {
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) return static_cast<int>(i);
    return -1;
}

// Parses the bytes and hands the result to a Reader. The Model can be changed only in here;
// callers get it as const, so it can be shared. Errors start with the source so that a message
// tells which file it is about.
Result<std::shared_ptr<const Model>> Model::FromGlb(std::string_view bytes, std::string source) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model file;
    std::string error, warning;
    const bool read = loader.LoadBinaryFromMemory(
        &file, &error, &warning, reinterpret_cast<const unsigned char*>(bytes.data()),
        static_cast<unsigned int>(bytes.size()), "");
    if (!read)
        return Result<ModelPtr>::Failure(source + ": not a readable binary glTF file" +
                                         (error.empty() ? std::string() : ": " + error));
    auto model = std::make_shared<Model>();
    model->source = source;
    Reader reader(file, *model);
    if (!reader.Read()) return Result<ModelPtr>::Failure(source + ": " + reader.Error());
    return Result<ModelPtr>(ModelPtr(std::move(model)));
}

// Gives out the same Model for repeated requests of one name. The name is checked before it is
// turned into a path.
Result<std::shared_ptr<const Model>> Model::Load(std::string_view relativePath) {
    auto& cache = ContextState<ModelCache>().models;
    if (auto it = cache.find(relativePath); it != cache.end()) return Result<ModelPtr>(it->second);
    const std::string name(relativePath);
    if (!Content::IsPlainName(name))
        return Result<ModelPtr>::Failure("model \"" + name + "\": not a plain content name");
    auto bytes = ReadTextFile(Content::PathOf(name));
    if (!bytes.Ok()) return Result<ModelPtr>::Failure("model \"" + name + "\": " + bytes.Error());
    auto model = FromGlb(bytes.Value(), name);
    // Only a successful load is remembered, so a file that failed is read again at the next
    // request.
    if (model.Ok()) cache.emplace(name, model.Value());
    return model;
}

// The whole way from clips to matrices in one call. To lay another pose over this one, call the
// two halves separately with OverlayPose in between.
void SamplePose(const Model& model, const ClipWeight* clips, std::size_t count, ModelPose& pose) {
    SampleLocalPose(model, clips, count, pose);
    FinishPose(model, pose);
}

// Moves the masked joints of a pose towards another by weight, where 0 changes nothing and 1 takes
// the other pose over. Only local placements change, so FinishPose must run afterwards for the
// matrices to follow.
void OverlayPose(const ModelPose& over, const std::vector<bool>& mask, float weight,
                 ModelPose& pose) {
    const float w = std::clamp(weight, 0.0f, 1.0f);
    if (w <= 0) return;
    // The shortest of the three sizes limits the loop, so a short mask leaves the remaining joints
    // untouched.
    const std::size_t n = std::min({mask.size(), pose.translation.size(), over.translation.size()});
    for (std::size_t j = 0; j < n; ++j) {
        if (!mask[j]) continue;
        pose.translation[j] = glm::mix(pose.translation[j], over.translation[j], w);
        pose.scale[j] = glm::mix(pose.scale[j], over.scale[j], w);
        pose.rotation[j] = glm::slerp(pose.rotation[j], over.rotation[j], w);
    }
}

// Makes a mask for OverlayPose that holds the named joint and all below it. An unknown name gives
// a mask with nothing set.
std::vector<bool> JointsBelow(const Model& model, std::string_view joint) {
    std::vector<bool> mask(model.joints.size(), false);
    // Parents come first, so one pass marks every descendant.
    for (std::size_t j = 0; j < model.joints.size(); ++j) {
        const int parent = model.joints[j].parent;
        mask[j] = model.joints[j].name == joint ||
                  (parent >= 0 && mask[static_cast<std::size_t>(parent)]);
    }
    return mask;
}

// Blends the clips into local joint placements, each weight taken as its share of the positive
// total: weights 1 and 3 count as 0.25 and 0.75. With no positive weight the result is the rest
// pose. World and skin matrices are left as they were.
void SampleLocalPose(const Model& model, const ClipWeight* clips, std::size_t count,
                     ModelPose& pose) {
    const std::size_t n = model.joints.size();
    pose.translation.resize(n);
    pose.rotation.resize(n);
    pose.scale.resize(n);
    float total = 0;
    for (std::size_t c = 0; c < count; ++c) total += std::max(clips[c].weight, 0.0f);
    for (std::size_t j = 0; j < n; ++j) {
        pose.translation[j] = Vec3(0);
        // Starts from all zeros and not from the identity, because the shares are summed here and
        // an identity would pull the result towards no rotation.
        pose.rotation[j] = Quat(0, 0, 0, 0);
        pose.scale[j] = Vec3(0);
    }
    // Each clip adds its share; a joint it leaves alone adds its rest pose.
    auto add = [&](int clipIndex, float time, float w) {
        const ModelClip* clip =
            clipIndex >= 0 && static_cast<std::size_t>(clipIndex) < model.clips.size()
                ? &model.clips[clipIndex]
                : nullptr;
        for (std::size_t j = 0; j < n; ++j) {
            // The rest pose goes in first and a channel then adds only its difference from it.
            // With rest 2, key value 5 and share 0.25 that is 0.5 + 0.75 = 1.25, the same as 5 *
            // 0.25.
            pose.translation[j] += model.joints[j].translation * w;
            pose.scale[j] += model.joints[j].scale * w;
        }
        // Rest rotations go in as the starting point; channels replace them below.
        std::vector<Quat>& rotations = pose.clipRotation;
        rotations.resize(n);
        for (std::size_t j = 0; j < n; ++j) rotations[j] = model.joints[j].rotation;
        if (clip) {
            // Time does not wrap here: past its end a clip holds its last pose, so looping is up
            // to the caller.
            const float t = std::clamp(time, 0.0f, clip->length);
            for (const ModelChannel& ch : clip->channels) {
                std::size_t key = 0;
                const Vec4 v = Sample<Vec4>(ch, t, key);
                const auto j = static_cast<std::size_t>(ch.joint);
                switch (ch.property) {
                    case ModelChannel::Property::Translation:
                        pose.translation[j] += (Vec3(v) - model.joints[j].translation) * w;
                        break;
                    case ModelChannel::Property::Scale:
                        pose.scale[j] += (Vec3(v) - model.joints[j].scale) * w;
                        break;
                    case ModelChannel::Property::Rotation: {
                        // Spherical between the two keys.
                        const std::vector<float>& times = ch.times;
                        Quat q(ch.values[key].w, ch.values[key].x, ch.values[key].y,
                               ch.values[key].z);
                        // Skipped before the first key and from the last one on, where Sample
                        // reports a key with nothing to blend towards.
                        if (key + 1 < times.size() && t > times[key]) {
                            const Vec4& b = ch.values[key + 1];
                            const float span = times[key + 1] - times[key];
                            const float f = span > 0 ? std::min((t - times[key]) / span, 1.0f) : 0;
                            q = glm::slerp(q, Quat(b.w, b.x, b.y, b.z), f);
                        }
                        rotations[j] = q;
                        break;
                    }
                }
            }
        }
        for (std::size_t j = 0; j < n; ++j) {
            Quat q = rotations[j];
            // Shares of one rotation add up on the same side of the sphere.
            if (glm::dot(q, pose.rotation[j]) < 0) q = -q;
            pose.rotation[j] = pose.rotation[j] + q * w;
        }
    };
    if (count == 0 || total <= 0)
        add(-1, 0, 1);
    else
        for (std::size_t c = 0; c < count; ++c)
            if (clips[c].weight > 0) add(clips[c].clip, clips[c].time, clips[c].weight / total);
    for (std::size_t j = 0; j < n; ++j) {
        // A sum of weighted quaternions is shorter than 1 when the rotations differ, so it is
        // brought back to unit length. If the shares cancel completely, the joint gets no
        // rotation.
        const float len = glm::length(pose.rotation[j]);
        pose.rotation[j] = len > 0 ? pose.rotation[j] / len : Quat(1, 0, 0, 0);
    }
}

// Turns local placements into matrices. It needs translation, rotation and scale filled for each
// joint of this model, as SampleLocalPose leaves them.
void FinishPose(const Model& model, ModelPose& pose) {
    const std::size_t n = model.joints.size();
    pose.world.resize(n);
    pose.skin.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        const Quat& q = pose.rotation[j];
        const Mat4 local = glm::scale(
            glm::translate(Mat4(1), pose.translation[j]) * glm::mat4_cast(q), pose.scale[j]);
        const int parent = model.joints[j].parent;
        // Parents come first, so the parent's world matrix is already this frame's. A top joint
        // starts from the placement of the nodes above the skeleton.
        pose.world[j] = (parent >= 0 ? pose.world[parent] : model.joints[j].rootPlacement) * local;
        // The inverse bind takes a vertex from the mesh's space into the joint's, and the world
        // matrix carries it to where the joint stands now.
        pose.skin[j] = pose.world[j] * model.joints[j].inverseBind;
    }
}

}  // namespace engine
