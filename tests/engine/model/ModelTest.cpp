/*
 * Tests the path from glTF bytes to a posed skeleton. Fixture writes a tiny skinned arm in memory,
 * Model reads it, the sampling functions turn clips into skin matrices, and Skinned applies those
 * to a vertex so that a bend can be checked as a point in space. Further tests tie animator states
 * to clip indices, follow the weights of a cross-fade, run ChangeRig on an animator, and pull the
 * arm's hand to an IK goal through ModelRenderer. The content directory is shared state: the arm
 * test moves it, and the test class's constructor sets it again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/data/Content.h"
#include "engine/model/ChangeRig.h"
#include "engine/model/Model.h"
#include "engine/model/ModelRenderer.h"
#include "tests/engine/core/TempDir.h"

namespace {

std::string ContentDir() {
    return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "content")
        .lexically_normal()
        .string();
}

// A binary glTF made in memory: an arm of two joints one unit apart along y, a triangle
// skinned half to each, and clips that turn the lower joint about z.
struct Fixture {
    nlohmann::json doc;
    std::string bin;

    // Pads first and notes the offset before appending, so a view starts on a multiple of four, as
    // glTF needs for float data. The bytes are copied into bin, so callers may pass temporaries.
    // Returns the new view's index.
    int View(const void* data, std::size_t size) {
        while (bin.size() % 4) bin.push_back('\0');
        doc["bufferViews"].push_back(
            {{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}});
        bin.append(static_cast<const char*>(data), size);
        return static_cast<int>(doc["bufferViews"].size()) - 1;
    }
    // count is in elements of the given type, not in numbers: nine floats as VEC3 are a count of
    // 3. The returned index is how the rest of the document names the accessor.
    int Floats(const std::vector<float>& v, const char* type, int count) {
        doc["accessors"].push_back({{"bufferView", View(v.data(), v.size() * 4)},
                                    {"componentType", 5126},
                                    {"count", count},
                                    {"type", type}});
        return static_cast<int>(doc["accessors"].size()) - 1;
    }
    int Bytes(const std::vector<std::uint8_t>& v, const char* type, int count) {
        doc["accessors"].push_back({{"bufferView", View(v.data(), v.size())},
                                    {"componentType", 5121},
                                    {"count", count},
                                    {"type", type}});
        return static_cast<int>(doc["accessors"].size()) - 1;
    }

    // The document refers to its parts by index, so the order matters: node 1 is Upper, 2 is
    // Lower, 3 the mesh, and Hand, when asked for, becomes 4. Clip 0 is "bend" and clip 1 is
    // "quarter", which the tests rely on.
    explicit Fixture(bool hand = false) {
        doc = {{"asset", {{"version", "2.0"}}},
               {"scene", 0},
               {"bufferViews", nlohmann::json::array()},
               {"accessors", nlohmann::json::array()}};
        const int pos = Floats({0, 0, 0, 1, 1, 0, 0, 2, 0}, "VEC3", 3);
        // Indices into the skin's list {2, 1}, where 0 is Lower and 1 is Upper: the vertex at the
        // origin follows Upper, the tip at (0, 2, 0) follows Lower, and the middle one is shared
        // half and half.
        const int joints = Bytes({1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, "VEC4", 3);
        const int weights = Floats({1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0}, "VEC4", 3);
        const std::vector<std::uint8_t> index{0, 1, 2};
        const int idx = Bytes(index, "SCALAR", 3);
        // Inverse binds in the skin's order: Lower one unit up, Upper at the origin.
        const int ibm = Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1,  //
                                1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1},
                               "MAT4", 2);
        const float s = std::sqrt(0.5f);
        const int times = Floats({0, 1}, "SCALAR", 2);
        const int turn = Floats({0, 0, 0, 1, 0, 0, 1, 0}, "VEC4", 2);  // 0 to 180 degrees about z
        // A quaternion in x, y, z, w order: the sine and cosine of 45 degrees make a turn of 90
        // about z. With a single key the pose is the same at any time.
        const int still = Floats({0, 0, s, s}, "VEC4", 1);
        const int one = Floats({0}, "SCALAR", 1);
        nlohmann::json primitive = {
            {"attributes", {{"POSITION", pos}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}}},
            {"indices", idx}};
        doc["meshes"] =
            nlohmann::json::array({{{"primitives", nlohmann::json::array({primitive})}}});
        doc["nodes"] = {{{"name", "Arm"}, {"children", {1}}},
                        {{"name", "Upper"}, {"children", {2}}},
                        {{"name", "Lower"}, {"translation", {0, 1, 0}}},
                        {{"name", "Mesh"}, {"mesh", 0}, {"skin", 0}}};
        // The file lists the child joint first: the reader puts parents first.
        doc["skins"] = {{{"joints", {2, 1}}, {"inverseBindMatrices", ibm}}};
        if (hand) {
            // A third bone one unit above Lower, its end: Upper, Lower and Hand make an arm.
            doc["nodes"][2]["children"] = {4};
            doc["nodes"].push_back({{"name", "Hand"}, {"translation", {0, 1, 0}}});
            const int ibm3 = Floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1,  //
                                     1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1,  //
                                     1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1},
                                    "MAT4", 3);
            // Hand goes last in the skin's list, so the joint numbers already written for the
            // vertices still mean Lower and Upper. Its inverse bind takes off two units, as it
            // rests at y = 1 + 1 = 2.
            doc["skins"] = {{{"joints", {2, 1, 4}}, {"inverseBindMatrices", ibm3}}};
        }
        // Node 3, the mesh, stands beside the arm and not under it. The "no triangles" case drops
        // it from this list and keeps the skeleton.
        doc["scenes"] = {{{"nodes", {0, 3}}}};
        doc["animations"] = {
            {{"name", "bend"},
             {"samplers", {{{"input", times}, {"output", turn}, {"interpolation", "LINEAR"}}}},
             {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}}}}},
            {{"name", "quarter"},
             {"samplers", {{{"input", one}, {"output", still}, {"interpolation", "LINEAR"}}}},
             {"channels", {{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}}}}}};
    }

    // Works on copies, so a test may change doc or add accessors after construction and then write
    // the file. Both chunks are padded to four bytes, the JSON with spaces because they are still
    // valid there, and the lengths are taken after the padding.
    std::string Glb() const {
        nlohmann::json d = doc;
        std::string data = bin;
        while (data.size() % 4) data.push_back('\0');
        d["buffers"] = {{{"byteLength", data.size()}}};
        std::string text = d.dump();
        while (text.size() % 4) text.push_back(' ');
        std::string out;
        auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
        u32(0x46546C67);
        u32(2);
        // The whole file: 12 bytes for the three header numbers, then 8 bytes of length and type
        // in front of the contents of both chunks.
        u32(static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + data.size()));
        u32(static_cast<std::uint32_t>(text.size()));
        u32(0x4E4F534A);
        out += text;
        u32(static_cast<std::uint32_t>(data.size()));
        u32(0x004E4942);
        out += data;
        return out;
    }
};

// Linear skinning on the CPU: the rest position goes through the matrices of the vertex's four
// joints, and the results are summed by weight. pose.skin must be ready, so call this after
// SamplePose or FinishPose. The skin matrices already undo the bind pose, so the position goes in
// as stored.
engine::Vec3 Skinned(const engine::Model& model, const engine::ModelPose& pose, std::size_t v) {
    const engine::ModelVertex& vertex = model.vertices[v];
    engine::Vec3 sum(0);
    for (int k = 0; k < 4; ++k)
        sum += engine::Vec3(pose.skin[vertex.joints[k]] * engine::Vec4(vertex.position, 1)) *
               vertex.weights[k];
    return sum;
}

class ModelTest : public ::testing::Test {
protected:
    // Runs after the members are built, and sets the content directory for tests that follow one
    // which moved it.
    ModelTest() { engine::Content::SetDirectory(ContentDir()); }
    // The order matters: attach refers to log, and engine, declared last, is destroyed first, so
    // what it logs on its way out still has a sink.
    engine::CaptureSink log;
    engine::ScopedLogSink attach{log};
    engine::Engine engine;
};

TEST_F(ModelTest, AFileReadsItsSkeletonParentsFirstAndSamplesItsClips) {
    auto model = engine::Model::FromGlb(Fixture().Glb(), "arm.glb");
    ASSERT_TRUE(model.Ok()) << model.Error();
    const engine::Model& m = *model.Value();
    ASSERT_EQ(m.joints.size(), 2u);
    EXPECT_EQ(m.joints[0].name, "Upper");
    EXPECT_EQ(m.joints[1].name, "Lower");
    EXPECT_EQ(m.joints[1].parent, 0);
    // The file's joint 0 is Lower: the vertices follow their joints through the reordering.
    EXPECT_EQ(m.vertices[0].joints[0], 0);
    EXPECT_EQ(m.vertices[2].joints[0], 1);
    ASSERT_EQ(m.clips.size(), 2u);
    EXPECT_FLOAT_EQ(m.clips[0].length, 1.0f);
    EXPECT_EQ(m.FindClip("quarter"), 1);
    EXPECT_EQ(m.FindClip("missing"), -1);

    engine::ModelPose pose;
    engine::SamplePose(m, nullptr, 0, pose);  // the rest pose leaves every vertex in place
    for (std::size_t v = 0; v < m.vertices.size(); ++v) {
        const engine::Vec3 p = Skinned(m, pose, v);
        EXPECT_NEAR(glm::length(p - m.vertices[v].position), 0, 1e-5) << v;
    }
    // Halfway through "bend" the lower joint has turned 90 degrees: (0, 2) swings to (-1, 1).
    const engine::ClipWeight half{0, 0.5f, 1};
    engine::SamplePose(m, &half, 1, pose);
    const engine::Vec3 tip = Skinned(m, pose, 2);
    EXPECT_NEAR(tip.x, -1, 1e-4);
    EXPECT_NEAR(tip.y, 1, 1e-4);
    // Times past the clip's end hold its last key.
    const engine::ClipWeight late{0, 5, 1};
    engine::SamplePose(m, &late, 1, pose);
    // Held at 180 degrees, the tip one unit above Lower comes to one unit below it: y = 1 - 1 = 0.
    EXPECT_NEAR(Skinned(m, pose, 2).y, 0, 1e-4);
    // Half rest, half "quarter" (90 degrees) blends to 45 degrees.
    const engine::ClipWeight mix[] = {{-1, 0, 1}, {1, 0, 1}};
    // Clip -1 stands for the rest pose. The weights add up to 2, yet each counts for half, so they
    // are shares of their sum. The tip ends at (-0.707, 1 + 0.707).
    engine::SamplePose(m, mix, 2, pose);
    const engine::Vec3 blended = Skinned(m, pose, 2);
    EXPECT_NEAR(blended.x, -std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(blended.y, 1 + std::sqrt(0.5f), 1e-4);
}

// A layer over part of the body moves only the joints below the one it names, by its share.
TEST_F(ModelTest, AnOverlayMovesOnlyThePartBelowItsJoint) {
    auto model = engine::Model::FromGlb(Fixture().Glb(), "arm.glb");
    ASSERT_TRUE(model.Ok()) << model.Error();
    const engine::Model& m = *model.Value();
    // The named joint counts as part of its own branch, and an unknown name gives a mask of all
    // false, not an error.
    EXPECT_EQ(engine::JointsBelow(m, "Upper"), (std::vector<bool>{true, true}));
    EXPECT_EQ(engine::JointsBelow(m, "Lower"), (std::vector<bool>{false, true}));
    EXPECT_EQ(engine::JointsBelow(m, "Tail"), (std::vector<bool>{false, false}));

    engine::ModelPose base, over;
    // The layers are mixed as local poses, joint by joint. FinishPose comes last, because Skinned
    // reads the skin matrices and these have to follow from the mixed result.
    engine::SampleLocalPose(m, nullptr, 0, base);
    const engine::ClipWeight quarter{1, 0, 1};
    engine::SampleLocalPose(m, &quarter, 1, over);
    engine::OverlayPose(over, engine::JointsBelow(m, "Lower"), 0.5f, base);
    engine::FinishPose(m, base);
    // Half of the quarter turn: 45 degrees at the lower joint.
    const engine::Vec3 tip = Skinned(m, base, 2);
    EXPECT_NEAR(tip.x, -std::sqrt(0.5f), 1e-4);
    EXPECT_NEAR(tip.y, 1 + std::sqrt(0.5f), 1e-4);
    // A mask without the joint leaves it alone, whatever the weight.
    engine::SampleLocalPose(m, nullptr, 0, base);
    // The first overlay changed base in place, which is why it was sampled afresh just above.
    engine::OverlayPose(over, engine::JointsBelow(m, "Tail"), 1, base);
    engine::FinishPose(m, base);
    EXPECT_NEAR(glm::length(Skinned(m, base, 2) - engine::Vec3(0, 2, 0)), 0, 1e-5);
}

// Vertex colours come in as three or four numbers; without them a vertex is white.
TEST_F(ModelTest, VertexColoursAreReadAsTheFileGivesThem) {
    Fixture rgb;
    rgb.doc["meshes"][0]["primitives"][0]["attributes"]["COLOR_0"] =
        rgb.Floats({1, 0, 0, 0, 1, 0, 0, 0, 1}, "VEC3", 3);
    auto model = engine::Model::FromGlb(rgb.Glb(), "rgb.glb");
    ASSERT_TRUE(model.Ok()) << model.Error();
    EXPECT_EQ(model.Value()->vertices[0].color, engine::Vec4(1, 0, 0, 1));
    EXPECT_EQ(model.Value()->vertices[2].color, engine::Vec4(0, 0, 1, 1));
    auto plain = engine::Model::FromGlb(Fixture().Glb(), "plain.glb");
    ASSERT_TRUE(plain.Ok()) << plain.Error();
    EXPECT_EQ(plain.Value()->vertices[1].color, engine::Vec4(1));
    // One colour for three vertices: the reader must refuse the file, not leave two vertices
    // without.
    Fixture short_;
    short_.doc["meshes"][0]["primitives"][0]["attributes"]["COLOR_0"] =
        short_.Floats({1, 0, 0, 1}, "VEC4", 1);
    auto bad = engine::Model::FromGlb(short_.Glb(), "short.glb");
    ASSERT_FALSE(bad.Ok());
    EXPECT_NE(bad.Error().find("differ in length"), std::string::npos) << bad.Error();
}

TEST_F(ModelTest, ABrokenFileIsOneErrorNamingItAndWhatIsWrong) {
    struct Case {
        const char* what;
        // A function, not a string, so that a case can build a fixture and damage one thing in it
        // before writing the bytes.
        std::function<std::string()> bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"not glTF", [] { return std::string("hello, world"); }, "not a readable binary glTF"},
        {"cut short", [] { return Fixture().Glb().substr(0, 100); }, "not a readable binary glTF"},
        {"a joint out of range",
         [] {
             Fixture f;
             // Twelve sevens fill the four joint slots of three vertices, while the skin has
             // joints 0 and 1 only.
             const std::vector<std::uint8_t> j(12, 7);
             f.doc["meshes"][0]["primitives"][0]["attributes"]["JOINTS_0"] = f.Bytes(j, "VEC4", 3);
             return f.Glb();
         },
         "names a joint that is not there"},
        {"an index out of range",
         [] {
             Fixture f;
             f.doc["meshes"][0]["primitives"][0]["indices"] = f.Bytes({0, 1, 9}, "SCALAR", 3);
             return f.Glb();
         },
         "an index lies outside its vertices"},
        {"a clip whose times go back",
         [] {
             Fixture f;
             f.doc["animations"][0]["samplers"][0]["input"] = f.Floats({1, 0}, "SCALAR", 2);
             return f.Glb();
         },
         "its times go back"},
        {"no triangles",
         [] {
             Fixture f;
             f.doc["scenes"][0]["nodes"] = {0};
             return f.Glb();
         },
         "no triangles"},
    };
    for (const Case& c : cases) {
        auto model = engine::Model::FromGlb(c.bytes(), "bad.glb");
        ASSERT_FALSE(model.Ok()) << c.what;
        // rfind with start 0 can match only at the front, so the message has to begin with the
        // file's name.
        EXPECT_EQ(model.Error().rfind("bad.glb: ", 0), 0u) << c.what << ": " << model.Error();
        EXPECT_NE(model.Error().find(c.expected), std::string::npos)
            << c.what << ": " << model.Error();
    }
    auto missing = engine::Model::Load("models/none.glb");
    ASSERT_FALSE(missing.Ok());
    EXPECT_NE(missing.Error().find("models/none.glb"), std::string::npos) << missing.Error();
    // A path that climbs out of the content directory has to fail too; the wording of its error is
    // left open.
    EXPECT_FALSE(engine::Model::Load("../outside.glb").Ok());
}

TEST_F(ModelTest, BindingsNameStatesAndClipsThatExist) {
    auto model = engine::Model::FromGlb(Fixture().Glb(), "arm.glb");
    ASSERT_TRUE(model.Ok()) << model.Error();
    auto controller = engine::AnimatorController::FromJson(
        engine::Json::parse(R"({"parameters": [{"name": "Speed", "type": "float"}],
            "layers": [{"name": "Base", "defaultState": "Idle", "states": [
              {"name": "Idle", "length": 2},
              {"name": "Move", "blend": {"parameters": ["Speed"],
                 "clips": [{"position": 0, "length": 1}, {"position": 1, "length": 1}]}}]}]})"),
        "test");
    ASSERT_TRUE(controller.Ok()) << controller.Error();
    const auto* c = controller.Value().get();
    // An entry is State=clip, with a comma list for a blend, and an empty state name sets the idle
    // clip. Names turn into indices in the order written: "quarter" is 1 and "bend" is 0, so Move
    // gives {1, 0}.
    auto good =
        engine::BindClips(*model.Value(), c, {"Idle=quarter", "Move=quarter,bend", "=bend"});
    ASSERT_TRUE(good.Ok()) << good.Error();
    EXPECT_EQ(good.Value().states[0], std::vector<int>{1});
    EXPECT_EQ(good.Value().states[1], (std::vector<int>{1, 0}));
    EXPECT_EQ(good.Value().idle, 0);
    // Each row is bound on its own, so the error can come from that entry alone. A list must match
    // the number of clips the state plays: Move blends two, so one name is refused.
    const std::pair<const char*, const char*> bad[] = {
        {"Idle", "expected State=clip"},
        {"Run=bend", "has no state \"Run\""},
        {"Idle=wave", "has no clip \"wave\""},
        {"Move=bend", "the state plays 2 clips, the entry names 1"},
        {"=bend,quarter", "one clip"},
    };
    for (const auto& [entry, expected] : bad) {
        auto r = engine::BindClips(*model.Value(), c, {entry});
        ASSERT_FALSE(r.Ok()) << entry;
        EXPECT_NE(r.Error().find(expected), std::string::npos) << entry << ": " << r.Error();
    }
}

TEST_F(ModelTest, TheAnimatorsCrossFadeAndBlendShareThePose) {
    auto controller = engine::AnimatorController::FromJson(
        engine::Json::parse(R"({"parameters": [{"name": "Speed", "type": "float"},
                                               {"name": "Go", "type": "trigger"}],
            "layers": [{"name": "Base", "defaultState": "Idle", "states": [
              {"name": "Idle", "length": 2},
              {"name": "Move", "blend": {"parameters": ["Speed"],
                 "clips": [{"position": 0, "length": 1}, {"position": 1, "length": 1}]}}],
              "transitions": [{"from": "Idle", "to": "Move", "duration": 0.4,
                               "conditions": [{"parameter": "Go", "mode": "if"}]}]}]})"),
        "test");
    ASSERT_TRUE(controller.Ok()) << controller.Error();
    engine::SceneObject& o = engine.ActiveScene().CreateObject("Walker");
    auto& animator = o.AddComponent<engine::Animator>();
    animator.SetController(controller.Value());
    std::vector<engine::PlayingClip> playing;
    // 30 frames are 0.5 s, a quarter of Idle's 2 s.
    engine.StepFrames(30, 1.0f / 60);
    animator.PlayingClips(0, playing);
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_EQ(playing[0].state, 0);
    EXPECT_NEAR(playing[0].normalizedTime, 0.25f, 1e-4);
    EXPECT_FLOAT_EQ(playing[0].weight, 1);
    animator.SetFloat("Speed", 0.25f);
    animator.SetTrigger("Go");
    engine.StepFrames(12, 1.0f / 60);  // into the 0.4 s cross-fade
    animator.PlayingClips(0, playing);
    // One entry for Idle and two for Move's blend. The fade's share is already multiplied into the
    // weights, so all three together add up to 1.
    ASSERT_EQ(playing.size(), 3u);
    float total = 0;
    for (const auto& p : playing) total += p.weight;
    EXPECT_NEAR(total, 1, 1e-5);
    EXPECT_EQ(playing[0].state, 0);  // the state fading out comes first
    EXPECT_GT(playing[0].weight, 0.5f);
    EXPECT_LT(playing[0].weight, 0.9f);
    // The blend's share splits 3 to 1 between its slow and fast clips at Speed 0.25.
    EXPECT_EQ(playing[1].state, 1);
    // Speed 0.25 lies a quarter of the way from position 0 to position 1, which gives shares of
    // 0.75 and 0.25; the fade scales both alike, so the ratio holds while it runs.
    EXPECT_NEAR(playing[1].weight, 3 * playing[2].weight, 1e-5);
    engine.StepFrames(30, 1.0f / 60);  // the cross-fade is over
    animator.PlayingClips(0, playing);
    ASSERT_EQ(playing.size(), 2u);
    EXPECT_NEAR(playing[0].weight + playing[1].weight, 1, 1e-5);
    // The controller has no layer 3. The vector still holds two entries from the call before, so
    // this also shows that the call empties it.
    animator.PlayingClips(3, playing);
    EXPECT_TRUE(playing.empty());
}

// Every shipped model reads whole: a skeleton within what the renderer draws, weights summing
// to one, and the clips the characters' bindings name.
TEST_F(ModelTest, TheShippedModelsRead) {
    const std::pair<const char*, std::vector<const char*>> models[] = {
        {"models/robot.glb",
         {"idle", "forward", "backward", "left", "right", "jump", "shoot", "pain", "dying"}},
        {"models/monster.glb", {"Idle", "Walk", "Attack", "Damaged", "Die"}},
        {"models/person.glb", {"stand", "walk", "die"}},
    };
    for (const auto& [file, clips] : models) {
        auto model = engine::Model::Load(file);
        ASSERT_TRUE(model.Ok()) << model.Error();
        const engine::Model& m = *model.Value();
        EXPECT_TRUE(m.Skinned()) << file;
        EXPECT_LE(m.joints.size(), static_cast<std::size_t>(engine::kMaxModelJoints)) << file;
        for (const engine::ModelVertex& v : m.vertices)
            ASSERT_NEAR(v.weights.x + v.weights.y + v.weights.z + v.weights.w, 1, 1e-4) << file;
        for (const char* clip : clips) EXPECT_GE(m.FindClip(clip), 0) << file << " " << clip;
        // A material without a picture has a negative image index and must be skipped before
        // m.images is indexed.
        for (const engine::ModelMaterial& mat : m.materials)
            if (mat.image >= 0) {
                EXPECT_GT(m.images[mat.image].width, 0) << file;
            }
    }
}

}  // namespace

namespace {

// The change of body runs on the rig's animator: the old look goes as the new one comes, and
// the way back plays the same backwards.
TEST_F(ModelTest, AChangeRigFoldsOneLookIntoTheOtherOverTheChangingState) {
    // Folding is entered on ToCar and left only on ToRobot, so the animator stays in it past its
    // end; the check at 2.75 s depends on that.
    auto controller = engine::AnimatorController::FromJson(
        engine::Json::parse(R"({"parameters": [{"name": "ToCar", "type": "trigger"},
                                               {"name": "ToRobot", "type": "trigger"}],
            "layers": [{"name": "Base", "defaultState": "Idle", "states": [
              {"name": "Idle", "length": 1},
              {"name": "Folding", "length": 2.5},
              {"name": "Unfolding", "length": 2.5}],
              "transitions": [
                {"from": "Idle", "to": "Folding", "conditions": [{"parameter": "ToCar", "mode": "if"}]},
                {"from": "Folding", "to": "Unfolding", "conditions": [{"parameter": "ToRobot", "mode": "if"}]}]}]})"),
        "rig");
    ASSERT_TRUE(controller.Ok()) << controller.Error();
    engine::Scene& scene = engine.ActiveScene();
    engine::SceneObject& rig = scene.CreateObject("Rig");
    auto& animator = rig.AddComponent<engine::Animator>();
    animator.SetController(controller.Value());
    engine::SceneObject& robot = scene.CreateObject("Robot");
    engine::SceneObject& truck = scene.CreateObject("Truck");
    engine::SceneObject& plate = scene.CreateObject("Plate");
    robot.SetParent(&rig);
    truck.SetParent(&rig);
    plate.SetParent(&rig);
    plate.SetLocalPosition(engine::Vec3(0, 0, 1));
    auto& change = rig.AddComponent<engine::ChangeRig>();
    change.before = engine::Ref<engine::SceneObject>(&robot);
    change.after = engine::Ref<engine::SceneObject>(&truck);
    change.plates = {engine::Ref<engine::SceneObject>(&plate)};

    engine.StepFrames(10, 1.0f / 60);
    // -1 means that no change is under way, which keeps it apart from the values of a change that
    // runs.
    EXPECT_EQ(change.Progress(), -1);
    EXPECT_EQ(robot.LocalScale(), engine::Vec3(1));  // left alone outside a change

    animator.SetTrigger("ToCar");
    engine.StepFrames(75, 1.0f / 60);  // about halfway through the 2.5 s
    // 75 frames are 1.25 s of 2.5 s, so 0.5; the tolerance of 0.03 is 0.075 s, about four frames.
    // Both looks are below half size at this point, and the plate is still more than 20 away from
    // plateAngle, where it ends.
    const float half = change.Progress();
    EXPECT_NEAR(half, 0.5f, 0.03f);
    EXPECT_LT(robot.LocalScale().x, 0.5f);
    EXPECT_GT(robot.LocalScale().x, 0.0f);
    EXPECT_LT(truck.LocalScale().x, 0.5f);
    EXPECT_GT(engine::EulerAngles(plate.LocalRotation()).x, change.plateAngle + 20);  // closing

    // With these, 165 frames since the trigger make 2.75 s, more than the state's 2.5 s, and
    // Progress has to stay at 1, not run on or fall back to -1.
    engine.StepFrames(90, 1.0f / 60);  // past the end: the truck is whole, the robot gone
    EXPECT_FLOAT_EQ(change.Progress(), 1);
    EXPECT_NEAR(truck.LocalScale().x, 1, 1e-5);
    EXPECT_LT(robot.LocalScale().x, 0.01f);
    EXPECT_NEAR(engine::EulerAngles(plate.LocalRotation()).x, change.plateAngle, 0.5f);

    animator.SetTrigger("ToRobot");
    // Progress runs down from 1 while Unfolding plays: two frames are 0.033 s of 2.5 s, a loss of
    // about 0.013, so the truck is still nearly whole.
    engine.StepFrames(2, 1.0f / 60);  // the way back starts where the fold ended
    EXPECT_GT(change.Progress(), 0.95f);
    EXPECT_GT(truck.LocalScale().x, 0.95f);
}

}  // namespace

namespace {

// Sets the left hand's goal in every IK pass.
class HandGoal : public engine::Component {
public:
    engine::Vec3 goal{0};
    float weight = 1;
    // Runs inside the animator's IK pass, so an Animator has to sit on the same object; the test's
    // layer sets ikPass for this call.
    void OnAnimatorIK(int) override {
        auto* animator = GetComponent<engine::Animator>();
        animator->SetIKPosition(engine::AvatarIKGoal::LeftHand, goal);
        animator->SetIKPositionWeight(engine::AvatarIKGoal::LeftHand, weight);
    }
};
// Initialising this constant is what registers the component type, before the tests run.
const bool kHandGoal = engine::Registry::Component<HandGoal>("TestModelHandGoal");

// The arm bends at its middle joint and swings at its upper one so that its end meets the
// goal; a goal out of reach points the arm straight at it; weight 0 leaves the clip's pose.
TEST_F(ModelTest, AnArmReachesForTheAnimatorsHandGoal) {
    // The controller and the model are loaded by content path, so the arm made in memory is first
    // written to a directory of the test's own.
    testing_support::TempDir dir;
    dir.Write("models/arm.glb", Fixture(true).Glb());
    dir.Write("animation/arm.json",
              R"({"layers": [{"name": "Base", "ikPass": true, "defaultState": "Still",
                   "states": [{"name": "Still", "length": 1}]}]})");
    engine::Content::SetDirectory(dir.Path());
    struct Case {
        engine::Vec3 goal;
        float weight;
        engine::Vec3 hand;  // where the hand ends up, model space
    };
    // Upper to Lower and Lower to Hand are one unit each, so the reach from the origin is 2: (1,
    // 1, 0) is 1.41 away and can be met, while (0, 0, 5) can't, and the hand stops at (0, 0, 2).
    const Case cases[] = {
        {{1, 1, 0}, 1, {1, 1, 0}},  // in reach: exactly there
        {{0, 0, 5}, 1, {0, 0, 2}},  // beyond reach: the arm points at it
        {{1, 1, 0}, 0, {0, 2, 0}},  // no weight: the rest pose
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "goal " << c.goal.x << "," << c.goal.y << "," << c.goal.z
                                        << " weight " << c.weight);
        engine::SceneObject& arm = engine.ActiveScene().CreateObject("Arm");
        auto& animator = arm.AddComponent<engine::Animator>();
        ASSERT_TRUE(animator.SetController("animation/arm.json"));
        auto& goal = arm.AddComponent<HandGoal>();
        goal.goal = c.goal;
        goal.weight = c.weight;
        auto& renderer = arm.AddComponent<engine::ModelRenderer>();
        renderer.model = "models/arm.glb";
        renderer.clips = {"Still=quarter"};
        renderer.leftHand = "Hand";
        renderer.OnCreate();
        ASSERT_NE(renderer.Loaded(), nullptr);
        // The step runs the animator, which calls HandGoal; only then is there a goal for
        // SamplePoseNow to work with.
        engine.Step(1.0f / 60);
        // "quarter" turns Lower 90 degrees; the IK starts from that pose.
        renderer.SamplePoseNow();
        const std::vector<engine::Mat4>* skin = renderer.Skin();
        ASSERT_NE(skin, nullptr);
        // Joint 2 is Hand, last in parents-first order. Its skin matrix takes a rest position to
        // the posed one, so the hand's rest place (0, 2, 0) comes out as where the hand is now.
        const engine::Vec3 hand = engine::Vec3((*skin)[2] * engine::Vec4(0, 2, 0, 1));
        if (c.weight > 0) {
            EXPECT_NEAR(glm::length(hand - c.hand), 0, 2e-3)
                << hand.x << "," << hand.y << "," << hand.z;
        } else {
            // The clip's own pose: Lower turned a quarter, the hand to the side.
            EXPECT_NEAR(glm::length(hand - engine::Vec3(-1, 1, 0)), 0, 2e-3)
                << hand.x << "," << hand.y << "," << hand.z;
        }
        // Destroyed, with a step after it, so that the next case starts without this arm and its
        // goal.
        engine.ActiveScene().Destroy(arm);
        engine.Step(1.0f / 60);
    }
    // gtest evaluates the streamed text only when the check fails, so front() is called only on a
    // list that has an entry.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries().front().text;
}

}  // namespace
