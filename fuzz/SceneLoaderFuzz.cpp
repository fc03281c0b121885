// Fuzz target for the scene loader: any bytes must either fail with a message or give a scene
// that writes back to text that reads again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/data/SceneManager.h"

namespace {
using namespace engine;

enum class FuzzKind { One, Two };
// Used only as a list element of FuzzFields, and it holds a list itself, so a scene can nest a
// list inside a record inside a list and put the reader and writer through that recursion.
struct FuzzRecord {
    std::string text;
    int number = 0;
    std::vector<float> values;
};

// A second type, for references to a component.
class FuzzTarget : public Component {
public:
    int value = 0;
};

// One field of every kind a scene file can carry.
class FuzzFields : public Component {
public:
    bool flag = false;
    int integer = 0;
    std::int64_t wide = 0;
    float number = 0;
    std::string text;
    Vec2 v2{0};
    Vec3 v3{0};
    Vec4 v4{0};
    // The identity rotation, with the scalar part first.
    Quat rotation{1, 0, 0, 0};
    Color color;
    FuzzKind kind = FuzzKind::One;
    std::vector<int> list;
    std::vector<FuzzRecord> records;
    Ref<SceneObject> object;
    Ref<FuzzTarget> component;
    std::vector<Ref<SceneObject>> objects;
};

// Runs during static initialisation, so the types are registered before the first input arrives.
// The enum and the record come ahead of FuzzFields, which has fields of those types, and the &&
// chain stops at the first registration that yields false. A new member of FuzzFields needs a
// Field line here to take part in the round trip.
const bool kRegistered =
    Registry::Enum<FuzzKind>({{"One", FuzzKind::One}, {"Two", FuzzKind::Two}}) &&
    Registry::Record<FuzzRecord>("FuzzRecord")
        .Field("text", &FuzzRecord::text)
        .Field("number", &FuzzRecord::number)
        .Field("values", &FuzzRecord::values) &&
    Registry::Component<FuzzTarget>("FuzzTarget").Field("value", &FuzzTarget::value) &&
    Registry::Component<FuzzFields>("FuzzFields")
        .Field("flag", &FuzzFields::flag)
        .Field("integer", &FuzzFields::integer)
        .Field("wide", &FuzzFields::wide)
        .Field("number", &FuzzFields::number)
        .Field("text", &FuzzFields::text)
        .Field("v2", &FuzzFields::v2)
        .Field("v3", &FuzzFields::v3)
        .Field("v4", &FuzzFields::v4)
        .Field("rotation", &FuzzFields::rotation)
        .Field("color", &FuzzFields::color)
        .Field("kind", &FuzzFields::kind)
        .Field("list", &FuzzFields::list)
        .Field("records", &FuzzFields::records)
        .Field("object", &FuzzFields::object)
        .Field("component", &FuzzFields::component)
        .Field("objects", &FuzzFields::objects);

// Writes the reason and the texts involved to stderr before aborting, since the abort is what
// makes the fuzzer count the input as a failure and it leaves no later chance to print.
[[noreturn]] void Fault(const char* what, const std::string& detail) {
    std::fprintf(stderr, "scene loader fault: %s\n%s\n", what, detail.c_str());
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Engine* engine = new Engine();  // lives for the whole run, like the program's
    (void)engine;
    // A view with an explicit length: the input has no terminating zero and may hold zero bytes
    // anywhere, which must reach the reader too.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto scene = SceneManager::ReadSceneText(text, "fuzz.json");
    if (!scene) {
        if (scene.Error().empty()) Fault("failure without a message", std::string(text));
        return 0;
    }
    // The input is not compared with this text, because two spellings of one scene may differ in
    // spacing or field order. Only the writer's own form has to be stable: input, written,
    // rewritten, with the last two equal.
    const std::string written = SceneManager::WriteSceneText(*scene.Value());
    // The second read gets its own file name, so a message that names its file tells which of the
    // two reads failed.
    auto again = SceneManager::ReadSceneText(written, "fuzz-written.json");
    if (!again)
        Fault("a written scene does not read back",
              again.Error() + "\ninput:\n" + std::string(text) + "\nwritten:\n" + written);
    const std::string rewritten = SceneManager::WriteSceneText(*again.Value());
    // Comparing whole texts covers every written field at once, without an equality test for each
    // type. A number that shifts slightly on each pass, for example, shows up here as a differing
    // digit.
    if (rewritten != written)
        Fault("write, read, write changed the text", written + "\n" + rewritten);
    return 0;
}
