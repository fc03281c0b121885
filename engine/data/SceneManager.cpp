/*
 * Turns scene files into Scene objects with activation held and asks the engine to switch to them,
 * by name, build index or path. Scene reads end in BuildScene, which checks the document, gathers
 * its part files and passes all objects to SceneSerializer together. Load and LoadFile do this
 * within the call; LoadAsync queues the work with SceneLoadService, which does one stage per frame
 * and reports through the shared AsyncLoad handle. Both ways end in RequestSwitch. The build list,
 * cached per content directory, supplies the indexes. Scene errors travel as Result until a load
 * logs them.
 */
#include "engine/data/SceneManager.h"
#include "engine/data/SceneSerializer.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"

namespace engine {

// The loader's own access to a load's state.
struct AsyncLoadAccess {
    static void SetProgress(AsyncLoad& load, float progress) { load.mProgress = progress; }
    // Failed and done are set together, so a caller that sees IsDone can read Failed right away. A
    // failed load keeps the progress it had reached: one whose JSON is malformed stays at 1/3.
    static void Finish(AsyncLoad& load, bool failed) {
        load.mFailed = failed;
        load.mDone = true;
        if (!failed) load.mProgress = 1;
    }
};

namespace {
namespace fs = std::filesystem;
using SceneResult = Result<std::unique_ptr<Scene>>;

struct BuildListCache {
    std::optional<std::string> directory;  // the content directory it was read from
    std::vector<std::string> names;
};

BuildListCache& Cache() {
    static BuildListCache cache;
    return cache;
}

// Build-list names become file names under scenes/, so they stay plain names.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// Keeps the names in file order, since a name's position is its build index. A failure is logged
// and gives an empty list.
std::vector<std::string> ReadBuildList(const std::string& path) {
    std::vector<std::string> names;
    auto text = ReadTextFile(path);
    if (!text) {
        Log::Error("build list: " + text.Error());
        return names;
    }
    const Result<Json> parsed = ParseJsonText(text.Value(), path);
    if (!parsed) {
        Log::Error("build list: " + parsed.Error());
        return names;
    }
    const Json& doc = parsed.Value();
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        Log::Error(path + ": expected {\"scenes\": [names...]}");
        return names;
    }
    for (const Json& entry : doc["scenes"]) {
        if (!entry.is_string() || !IsPlainName(entry.get<std::string>())) {
            Log::Error(path + ": scene name " + entry.dump() + " is not a plain file name");
            // One bad name discards the names before it as well: skipping just that entry would
            // shift the build index of each later scene.
            return {};
        }
        names.push_back(entry.get<std::string>());
    }
    return names;
}

Result<Json> ParseSceneJson(std::string_view text, const std::string& file) {
    return ParseJsonText(text, file);
}

// Each empty reference a component type marks as required is one error line, naming the file
// and id the object was written with; the scene still loads, and the code that relies on the
// reference copes with its absence.
void ReportEmptyRequired(const std::vector<SceneObject*>& objects,
                         const std::vector<SceneSerializer::Part>& parts) {
    std::vector<std::string> empty;
    // Runs on across the parts without a reset, because ReadParts returns its objects as one
    // vector, part after part in file order. With 3 objects in the scene file, the first object of
    // the next part is objects[3].
    std::size_t at = 0;
    for (const SceneSerializer::Part& part : parts) {
        for (const Json& j : *part.objects) {
            const SceneObject* o = objects[at++];
            for (const auto& c : o->Components()) {
                empty.clear();
                for (const ComponentField* f : c->Type().Fields())
                    if (f->emptyRequired) f->emptyRequired(*c, f->required, f->name, empty);
                for (const std::string& path : empty)
                    Log::Error(part.file + ": object " + j["id"].dump() + " \"" + o->Name() +
                               "\", component \"" + c->Type().Name() + "\", field \"" + path +
                               "\": required reference is empty");
            }
        }
    }
}

// A part file: {"objects": [...], "append": [...]}, read whole before any object is made.
Result<Json> ReadPartFile(const Json& entry, ReadContext& ctx, std::vector<std::string>& seen) {
    using R = Result<Json>;
    if (!entry.is_string()) {
        ctx.Fail("expected a content name like \"levels/Level1\", got " + JsonTypeName(entry));
        return R::Failure(ctx.Error());
    }
    const std::string name = entry.get<std::string>();
    const std::string path = Content::FileOf(name);
    if (path.empty()) ctx.Fail("\"" + name + "\" is not a plain name under the content directory");
    if (std::find(seen.begin(), seen.end(), name) != seen.end())
        ctx.Fail("\"" + name + "\" is listed twice");
    if (ctx.Failed()) return R::Failure(ctx.Error());
    seen.push_back(name);
    auto text = ReadTextFile(path);
    if (!text) return R::Failure("scene part " + text.Error());
    auto doc = ParseJsonText(text.Value(), path);
    if (!doc) return doc;
    // From here on errors belong to the part file, so they go into a context of its own that
    // carries this path; the caller's context names the scene file.
    ReadContext part;
    part.file = path;
    if (!doc.Value().is_object()) {
        part.Fail("expected {\"objects\": [...], \"append\": [...]}, got " +
                  JsonTypeName(doc.Value()));
        return R::Failure(part.Error());
    }
    // Keys are checked before "objects" is looked for, so a misspelt "object" is reported as
    // unknown and not as a missing "objects".
    for (auto it = doc.Value().begin(); it != doc.Value().end(); ++it) {
        if (it.key() != "objects" && it.key() != "append") {
            ReadScope scope(part, it.key());
            part.Fail("unknown field");
            return R::Failure(part.Error());
        }
    }
    if (!doc.Value().contains("objects")) {
        ReadScope scope(part, "objects");
        part.Fail("missing");
        return R::Failure(part.Error());
    }
    return doc;
}

// Checks the top-level keys, loads the part files, then creates the objects in a new scene. The
// parts hold pointers into doc and partDocs instead of copies, so both must stay unchanged until
// the objects are read and reported on. On failure the scene goes with its unique_ptr and the
// caller gets just the message.
SceneResult BuildScene(const Json& doc, const std::string& file) {
    ReadContext ctx;
    ctx.file = file;
    if (!doc.is_object()) {
        ctx.Fail("expected {\"name\": ..., \"objects\": [...]}, got " + JsonTypeName(doc));
        return SceneResult::Failure(ctx.Error());
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() != "name" && it.key() != "objects" && it.key() != "parts") {
            ReadScope scope(ctx, it.key());
            ctx.Fail("unknown field");
            return SceneResult::Failure(ctx.Error());
        }
    }
    // Without a "name" the scene is called after its file: scenes/Menu.json becomes "Menu".
    std::string name = fs::path(file).stem().string();
    if (doc.contains("name")) {
        ReadScope scope(ctx, "name");
        if (!FieldCodec<std::string>::Read(name, doc["name"], ctx))
            return SceneResult::Failure(ctx.Error());
    }
    if (!doc.contains("objects")) {
        ReadScope scope(ctx, "objects");
        ctx.Fail("missing");
        return SceneResult::Failure(ctx.Error());
    }
    // The scene's own objects come first, then each part's in the listed order.
    std::vector<Json> partDocs;
    std::vector<SceneSerializer::Part> parts = {{file, &doc["objects"], nullptr}};
    if (doc.contains("parts")) {
        ReadScope scope(ctx, "parts");
        const Json& list = doc["parts"];
        if (!list.is_array()) {
            ctx.Fail("expected a list of content names, got " + JsonTypeName(list));
            return SceneResult::Failure(ctx.Error());
        }
        std::vector<std::string> seen;
        partDocs.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            ReadScope item(ctx, "[" + std::to_string(i) + "]");
            auto part = ReadPartFile(list[i], ctx, seen);
            if (!part) return SceneResult::Failure(part.Error());
            partDocs.push_back(std::move(part.Value()));
        }
        // Pointers into partDocs are taken only when it is complete, because a vector that grows
        // moves its elements. Each entry can be read as a string without a check here, since
        // ReadPartFile has already accepted it.
        for (std::size_t i = 0; i < partDocs.size(); ++i)
            parts.push_back({Content::FileOf(list[i].get<std::string>()), &partDocs[i]["objects"],
                             partDocs[i].contains("append") ? &partDocs[i]["append"] : nullptr});
    }
    auto scene = std::make_unique<Scene>(name);
    scene->SetPath(file);
    // Held until the engine makes it active, so that no callback runs in a scene that is not.
    scene->HoldActivation();
    // The last argument keeps the ids of the first part, which is the scene file itself.
    auto objects = SceneSerializer::ReadParts(*scene, parts, nullptr, true);
    if (!objects) return SceneResult::Failure(objects.Error());
    ReportEmptyRequired(objects.Value(), parts);
    return SceneResult(std::move(scene));
}

// The caller has to check the index first, as ReadBuildScene does. A name in the file that differs
// from the listed one is an error, because the scene would be asked for under one name and report
// another. A file without a name passes, as it takes the listed name from its own file name.
SceneResult ReadBuildSceneChecked(int index) {
    const std::vector<std::string>& list = SceneManager::BuildList();
    const std::string& name = list[static_cast<std::size_t>(index)];
    const std::string path = SceneManager::ScenePath(name);
    auto scene = SceneManager::ReadSceneFile(path);
    if (!scene) return scene;
    if (scene.Value()->Name() != name)
        return SceneResult::Failure(path + ": field \"name\": the file calls the scene \"" +
                                    scene.Value()->Name() + "\", the build list \"" + name + "\"");
    scene.Value()->SetBuildIndex(index);
    return scene;
}

bool CheckBuildIndex(int index) {
    const int count = static_cast<int>(SceneManager::BuildList().size());
    if (index >= 0 && index < count) return true;
    Log::Error("scene build index " + std::to_string(index) + " is outside the build list (" +
               std::to_string(count) + " scenes)");
    return false;
}

bool CheckEngine() {
    if (Engine::Exists()) return true;
    Log::Error("scene load without a running engine");
    return false;
}

// Switches at the end of the frame; std::function needs a copyable holder for the scene.
void RequestSwitch(std::unique_ptr<Scene> scene) {
    // The callback moves the scene out of the holder, so it is good for one call; a second would
    // return null. If the callback is dropped without being run, the scene is freed with it.
    auto holder = std::make_shared<std::unique_ptr<Scene>>(std::move(scene));
    Engine::Get().RequestSceneSwitch([holder] { return std::move(*holder); });
}

// Asynchronous loads advance one stage per frame, during input sampling, so the frame that
// completes one sees it done and switches at its end.
class SceneLoadService final : public FrameHooks {
public:
    // One load on its way. The stage is the step to run next: 0 reads the text, 1 parses it, 2
    // builds the scene. The text and doc members carry one stage's result over to the next frame.
    struct Pending {
        std::shared_ptr<AsyncLoad> handle;
        int index = -1;
        std::string path;
        int stage = 0;
        std::string text;
        Json doc;
    };

    void Add(Pending pending) { mPending.push_back(std::move(pending)); }
    // The list is moved out first, so a load added while the loop runs goes into the emptied
    // mPending instead of changing the vector being walked. Unfinished loads go back in their old
    // order.
    void SampleInput() override {
        std::vector<Pending> pending = std::move(mPending);
        mPending.clear();
        for (Pending& p : pending)
            if (Advance(p)) mPending.push_back(std::move(p));
    }
    int Order() const override { return -1000; }

private:
    // Progress is the number of finished stages over 3: 1/3 once the text is read, 2/3 once it is
    // parsed. The last stage leaves the value 1 to Finish.
    static constexpr float kStages = 3;

    // Returns whether the load goes on.
    bool Advance(Pending& p);
    static void Finish(Pending& p, bool failed, const std::string& message = {}) {
        if (failed) Log::Error(message);
        AsyncLoadAccess::Finish(*p.handle, failed);
    }

    std::vector<Pending> mPending;
};

}  // namespace

namespace {
// Runs the current stage and then moves on by one. A stage that fails finishes the handle and
// returns false, which takes the load off the list; the last stage does the same on success.
bool SceneLoadService::Advance(Pending& p) {
    switch (p.stage) {
        case 0: {
            auto text = ReadTextFile(p.path);
            if (!text) {
                Finish(p, true, "scene " + text.Error());
                return false;
            }
            p.text = std::move(text.Value());
            break;
        }
        case 1: {
            auto doc = ParseSceneJson(p.text, p.path);
            if (!doc) {
                Finish(p, true, doc.Error());
                return false;
            }
            p.doc = std::move(doc.Value());
            p.text.clear();
            break;
        }
        default: {
            auto scene = BuildScene(p.doc, p.path);
            // The same name check as in ReadBuildSceneChecked, repeated because this way starts
            // from a document that is already parsed and does not pass through that function.
            const std::string& name = SceneManager::BuildList()[static_cast<std::size_t>(p.index)];
            if (scene && scene.Value()->Name() != name)
                scene = SceneResult::Failure(
                    p.path + ": field \"name\": the file calls the scene \"" +
                    scene.Value()->Name() + "\", the build list \"" + name + "\"");
            if (!scene) {
                Finish(p, true, scene.Error());
                return false;
            }
            scene.Value()->SetBuildIndex(p.index);
            // The switch is requested before the handle reads as done, so a routine that sees a
            // successful IsDone knows the switch is on its way.
            RequestSwitch(std::move(scene.Value()));
            Finish(p, false);
            return false;
        }
    }
    ++p.stage;
    AsyncLoadAccess::SetProgress(*p.handle, static_cast<float>(p.stage) / kStages);
    return true;
}

// The constant exists for its initializer, which registers a factory for the service during static
// initialization; LoadAsync later asks the engine for the service by its type.
const bool kServiceRegistered =
    RegisterEngineService([] { return std::make_unique<SceneLoadService>(); });
}  // namespace

// Reads build.json on the first call and again when the content directory differs from the cached
// one. A failed read is cached as an empty list too, so its error is not logged again on each
// call. The returned reference is to the cache itself, so a reload changes the names behind it.
const std::vector<std::string>& SceneManager::BuildList() {
    BuildListCache& cache = Cache();
    const std::string& dir = Content::Directory();
    if (!cache.directory || *cache.directory != dir) {
        cache.directory = dir;
        cache.names = ReadBuildList(Content::PathOf("build.json"));
    }
    return cache.names;
}

int SceneManager::BuildIndexOf(std::string_view name) {
    const auto& list = BuildList();
    auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

std::string SceneManager::ScenePath(std::string_view name) {
    return Content::PathOf("scenes/" + std::string(name) + ".json");
}

bool SceneManager::Load(std::string_view name) {
    const int index = BuildIndexOf(name);
    if (index < 0) {
        Log::Error("scene \"" + std::string(name) + "\" is not in the build list");
        return false;
    }
    return Load(index);
}

// The file is read and the scene built within the call; just the switch waits for the end of the
// frame. A bad file therefore never reaches the engine.
bool SceneManager::Load(int buildIndex) {
    if (!CheckEngine() || !CheckBuildIndex(buildIndex)) return false;
    auto scene = ReadBuildScene(buildIndex);
    if (!scene) {
        Log::Error(scene.Error());
        return false;
    }
    RequestSwitch(std::move(scene.Value()));
    return true;
}

// Unlike a load by build index, this sets no build index on the scene and compares its name with
// nothing.
bool SceneManager::LoadFile(const std::string& path) {
    if (!CheckEngine()) return false;
    auto scene = ReadSceneFile(path);
    if (!scene) {
        Log::Error(scene.Error());
        return false;
    }
    RequestSwitch(std::move(scene.Value()));
    return true;
}

std::shared_ptr<AsyncLoad> SceneManager::LoadAsync(std::string_view name) {
    auto handle = std::make_shared<AsyncLoad>();
    // The early exits hand back a handle that is already done and failed, so callers need no test
    // for null.
    auto fail = [&](const std::string& message) {
        if (!message.empty()) Log::Error(message);
        AsyncLoadAccess::Finish(*handle, true);
        return handle;
    };
    // CheckEngine has logged its own line, so the empty message adds no second one.
    if (!CheckEngine()) return fail({});
    const int index = BuildIndexOf(name);
    if (index < 0) return fail("scene \"" + std::string(name) + "\" is not in the build list");
    auto* service = Engine::Get().GetService<SceneLoadService>();
    if (!service) return fail("scene loading is not available in this engine");
    SceneLoadService::Pending pending;
    pending.handle = handle;
    pending.index = index;
    pending.path = ScenePath(name);
    service->Add(std::move(pending));
    return handle;
}

SceneResult SceneManager::ReadBuildScene(int buildIndex) {
    const int count = static_cast<int>(BuildList().size());
    if (buildIndex < 0 || buildIndex >= count)
        return SceneResult::Failure("scene build index " + std::to_string(buildIndex) +
                                    " is outside the build list (" + std::to_string(count) +
                                    " scenes)");
    return ReadBuildSceneChecked(buildIndex);
}

SceneResult SceneManager::ReadSceneFile(const std::string& path) {
    auto text = ReadTextFile(path);
    if (!text) return SceneResult::Failure("scene " + text.Error());
    return ReadSceneText(text.Value(), path);
}

SceneResult SceneManager::ReadSceneText(std::string_view text, const std::string& file) {
    auto doc = ParseSceneJson(text, file);
    if (!doc) return SceneResult::Failure(doc.Error());
    return BuildScene(doc.Value(), file);
}

// Writes the objects the scene holds now as one flat file: those that came from parts or prefabs
// appear as ordinary objects, with no "parts" or "prefab" keys. No callback for outside references
// is given, as the walk starts from all the scene's roots.
std::string SceneManager::WriteSceneText(const Scene& scene) {
    Json doc = Json::object();
    doc["name"] = scene.Name();
    const std::vector<SceneObject*> roots = scene.RootObjects();
    doc["objects"] = SceneSerializer::WriteObjects(scene, {roots.begin(), roots.end()}, nullptr);
    return doc.dump(2) + "\n";
}

const std::string& SceneManager::ActiveSceneName() {
    static const std::string none;
    return Engine::Exists() ? Engine::Get().ActiveScene().Name() : none;
}

int SceneManager::ActiveBuildIndex() {
    return Engine::Exists() ? Engine::Get().ActiveScene().BuildIndex() : -1;
}

}  // namespace engine
