/*
 * Turns prefab files into template objects that live in one shared scene, and hands out pointers
 * to their roots. A first request checks the document's shape, has SceneSerializer build the
 * objects, insists on a single root, tries each parameter target against that root and only then
 * records the prefab. A failure on the way records nothing for that name, so the next request
 * reads the file again. Later requests are answered from the Library, the state that lookups,
 * nested reads and clearing share. Clearing it ends the life of the templates, so pointers
 * obtained earlier must not be kept across it.
 */
#include "engine/data/Prefab.h"
#include "engine/data/SceneSerializer.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "engine/core/Context.h"
#include "engine/core/JsonText.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneSystem.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"

namespace engine {

namespace {
struct Library {
    // One scene holds every template; its activation stays held, so nothing on it comes alive.
    std::unique_ptr<Scene> templates;
    // Points at objects in `templates`, so the two are emptied together. The transparent
    // std::less<> lets a string_view be looked up without building a string.
    std::map<std::string, const SceneObject*, std::less<>> roots;
    // Has an entry for each name in `roots`, an empty one when the file declares no parameters.
    std::map<std::string, PrefabParameters, std::less<>> parameters;
    std::set<std::string, std::less<>> loading;  // prefabs being read, to catch one inside itself
};

Library& GetLibrary() {
    // The handle table and the registry outlive the library: they are made before it.
    HandleTable::Resolve(Handle{});
    Registry::Find(std::string_view());
    return ContextState<Library>();
}

// The templates' scene goes before the other services, while those it may have met still exist.
class TemplateKeeper final : public FrameHooks {
public:
    ~TemplateKeeper() override { Prefabs::Clear(); }
    int Order() const override { return std::numeric_limits<int>::min(); }
};

// The constant is there for its initializer, which registers the keeper during static
// initialization.
const bool kKeeperRegistered =
    RegisterEngineService([] { return std::make_unique<TemplateKeeper>(); });
// Reads a prefab file's parameter declarations, checking each target against the template.
bool ReadParameters(const Json& j, const SceneObject& root, ReadContext& ctx,
                    PrefabParameters& out) {
    ReadScope scope(ctx, "parameters");
    if (!j.is_object()) return ctx.Fail("expected an object, got " + JsonTypeName(j));
    static const char* const kTargetKeys[] = {"path", "type", "index", "field"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        ReadScope name(ctx, it.key());
        if (!it.value().is_array() || it.value().empty())
            return ctx.Fail("expected a list of {\"type\": ..., \"field\": ...}");
        // The entry is made before its targets are checked, so a failure can leave `out` half
        // filled; Get drops it in that case.
        PrefabParameter& parameter = out[it.key()];
        for (std::size_t k = 0; k < it.value().size(); ++k) {
            ReadScope item(ctx, "[" + std::to_string(k) + "]");
            const Json& t = it.value()[k];
            if (!t.is_object() || !t.contains("type") || !t.contains("field"))
                return ctx.Fail("expected {\"type\": ..., \"field\": ...}, got " + t.dump());
            // A misspelled optional key, such as "idx" for "index", would otherwise go unnoticed
            // and leave the target on component 0.
            for (auto m = t.begin(); m != t.end(); ++m) {
                if (std::find(std::begin(kTargetKeys), std::end(kTargetKeys), m.key()) ==
                    std::end(kTargetKeys)) {
                    ReadScope member(ctx, m.key());
                    return ctx.Fail("unknown field");
                }
            }
            PrefabParameter::Target target;
            // Pairs each key with its reader. An absent "path" or "index" keeps its default, the
            // root or 0; "type" and "field" were required above.
            const struct {
                const char* key;
                std::function<bool(const Json&)> read;
            } members[] = {
                {"path",
                 [&](const Json& v) { return FieldCodec<std::string>::Read(target.path, v, ctx); }},
                {"type",
                 [&](const Json& v) { return FieldCodec<std::string>::Read(target.type, v, ctx); }},
                {"index",
                 [&](const Json& v) {
                     return FieldCodec<std::size_t>::Read(target.index, v, ctx);
                 }},
                {"field",
                 [&](const Json& v) {
                     return FieldCodec<std::string>::Read(target.field, v, ctx);
                 }},
            };
            for (const auto& m : members) {
                if (!t.contains(m.key)) continue;
                ReadScope member(ctx, m.key);
                if (!m.read(t[m.key])) return false;
            }
            std::string why;
            // Only the success of the search matters here: a wrong target fails when the prefab is
            // read, not at some later placement.
            if (!target.Find(root, why)) return ctx.Fail(why);
            parameter.targets.push_back(std::move(target));
        }
    }
    return true;
}
}  // namespace

// Takes a const root so that it can check a template, yet returns a component that can be changed;
// a caller should write through it only when the root is its own copy.
Component* PrefabParameter::Target::Find(const SceneObject& root, std::string& why) const {
    SceneObject* object = path.empty() ? const_cast<SceneObject*>(&root) : root.FindChild(path);
    if (!object) {
        why = "no object \"" + path + "\" in the prefab";
        return nullptr;
    }
    const TypeInfo* t = Registry::Find(type);
    std::size_t seen = 0;
    if (t)
        for (const auto& c : object->Components()) {
            if (!c->Type().IsA(*t)) continue;
            // Skips the first `index` matches: with index 1 the first match compares 0 < 1 and is
            // passed over, the second compares 1 < 1 and is taken.
            if (seen++ < index) continue;
            // The field is looked up on the component's own type, not on the type named by the
            // target. If it is missing the search ends, without trying later components.
            if (c->Type().FindField(field)) return c.get();
            why = "no field \"" + field + "\" in \"" + type + "\"";
            return nullptr;
        }
    // Also reached when the type is not registered. The number shown counts from 0 and is left out
    // for index 0.
    why = "no \"" + type + "\" component" +
          (index ? " number " + std::to_string(index) : std::string()) + " on \"" + object->Name() +
          "\"";
    return nullptr;
}

std::string Prefabs::PathOf(std::string_view name) {
    if (name.empty()) return {};
    return Content::FileOf("prefabs/" + std::string(name));
}

Result<const SceneObject*> Prefabs::Get(std::string_view name) {
    using R = Result<const SceneObject*>;
    Library& lib = GetLibrary();
    if (auto it = lib.roots.find(name); it != lib.roots.end()) return R(it->second);
    const std::string path = PathOf(name);
    if (path.empty())
        return R::Failure("prefab name \"" + std::string(name) +
                          "\" is not a plain name under prefabs/");
    // If A holds B and B holds A, the nested request for A finds it still in `loading` and fails
    // here instead of recursing without end.
    if (lib.loading.count(name))
        return R::Failure(path + ": prefab \"" + std::string(name) + "\" contains itself");
    auto text = ReadTextFile(path);
    if (!text) return R::Failure("prefab " + text.Error());
    auto doc = ParseJsonText(text.Value(), path);
    if (!doc) return R::Failure(doc.Error());
    const Json& d = doc.Value();

    ReadContext ctx;
    ctx.file = path;
    if (!d.is_object()) {
        ctx.Fail("expected {\"name\": ..., \"objects\": [...]}, got " + JsonTypeName(d));
        return R::Failure(ctx.Error());
    }
    for (auto it = d.begin(); it != d.end(); ++it) {
        if (it.key() != "name" && it.key() != "objects" && it.key() != "parameters") {
            ReadScope scope(ctx, it.key());
            ctx.Fail("unknown field");
            return R::Failure(ctx.Error());
        }
    }
    // The "name" is optional and only its type is checked; the library files the prefab under the
    // name that was asked for.
    if (auto it = d.find("name"); it != d.end() && !it->is_string()) {
        ReadScope scope(ctx, "name");
        ctx.Fail("expected a name, got " + JsonTypeName(*it));
        return R::Failure(ctx.Error());
    }
    if (!d.contains("objects")) {
        ReadScope scope(ctx, "objects");
        ctx.Fail("missing");
        return R::Failure(ctx.Error());
    }
    // Activation is held before the first object is read into the scene, so no template gets a
    // chance to come alive.
    if (!lib.templates) {
        lib.templates = std::make_unique<Scene>("Prefabs");
        lib.templates->HoldActivation();
    }
    lib.loading.insert(std::string(name));
    auto objects = SceneSerializer::ReadObjects(*lib.templates, d["objects"], path, nullptr, false);
    // Done before the result is looked at: a name left behind after a failed read would make the
    // next request report a prefab that contains itself.
    lib.loading.erase(lib.loading.find(name));
    if (!objects) return R::Failure(objects.Error());

    std::vector<SceneObject*> roots;
    // The list holds children as well as roots, so the objects without a parent are picked out.
    for (SceneObject* o : objects.Value())
        if (!o->Parent()) roots.push_back(o);
    // Covers none as well as several. The scene is shared by all prefabs, so the rejected objects
    // are taken out of it at once.
    if (roots.size() != 1) {
        for (SceneObject* root : roots) lib.templates->Destroy(*root);
        lib.templates->FlushDestroyed();
        ReadScope scope(ctx, "objects");
        ctx.Fail("a prefab has exactly one root object, this one has " +
                 std::to_string(roots.size()));
        return R::Failure(ctx.Error());
    }
    PrefabParameters parameters;
    if (d.contains("parameters") &&
        !ReadParameters(d["parameters"], *roots.front(), ctx, parameters)) {
        lib.templates->Destroy(*roots.front());
        lib.templates->FlushDestroyed();
        return R::Failure(ctx.Error());
    }
    // Both maps are filled only after the last check, so a name found in `roots` has passed all of
    // them.
    lib.roots.emplace(std::string(name), roots.front());
    lib.parameters.emplace(std::string(name), std::move(parameters));
    return R(roots.front());
}

// Null means the prefab has not been read, while an empty map means it was read and declares no
// parameters.
const PrefabParameters* Prefabs::Parameters(std::string_view name) {
    Library& lib = GetLibrary();
    auto it = lib.parameters.find(name);
    return it == lib.parameters.end() ? nullptr : &it->second;
}

// Drops the pointers before the scene they point into; the next Get makes a new scene.
void Prefabs::Clear() {
    Library& lib = GetLibrary();
    lib.roots.clear();
    lib.parameters.clear();
    lib.loading.clear();
    lib.templates.reset();
}

}  // namespace engine
