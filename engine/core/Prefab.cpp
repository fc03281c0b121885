/*
 * Loads prefab files into one shared template scene and hands out pointers to their root objects.
 * Get answers from the cache when it can; otherwise it turns the name into a path, parses and
 * checks the JSON, reads the objects into the scene and caches the root. A failed load is not
 * cached, so the next Get reads the file again. Clear destroys the scene, so pointers from Get
 * must not be kept across it.
 */
#include "engine/core/Prefab.h"

#include <map>
#include <memory>
#include <set>

#include "engine/core/Content.h"
#include "engine/core/DataFiles.h"
#include "engine/core/JsonText.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {
struct Library {
    // One scene holds every template; its activation stays held, so nothing on it comes alive.
    std::unique_ptr<Scene> templates;
    // Points into `templates`, so an entry must not outlive that scene.
    std::map<std::string, const SceneObject*, std::less<>> roots;
    std::set<std::string, std::less<>> loading;  // prefabs being read, to catch one inside itself
};

Library& GetLibrary() {
    // Never destroyed: at exit its template scene would release handles and leave physics
    // and other class-wide tables already gone.
    static Library& library = *new Library;
    return library;
}

// Slashes are not tested here because PathOf has already split the name at them.
bool IsPlainPart(std::string_view part) {
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part)
        if (c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}
}  // namespace

// Checks the name part by part: "ui/panel" passes as "ui" then "panel", while "a//b" fails on its
// empty part and "../x" on "..". An empty result means the name was refused.
std::string Prefabs::PathOf(std::string_view name) {
    std::string_view rest = name;
    if (rest.empty()) return {};
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        if (!IsPlainPart(rest.substr(0, slash))) return {};
        if (slash == std::string_view::npos) break;
        rest = rest.substr(slash + 1);
        if (rest.empty()) return {};  // a trailing slash
    }
    return Content::PathOf("prefabs/" + std::string(name) + ".json");
}

Result<const SceneObject*> Prefabs::Get(std::string_view name) {
    using R = Result<const SceneObject*>;
    Library& lib = GetLibrary();
    if (auto it = lib.roots.find(name); it != lib.roots.end()) return R(it->second);
    const std::string path = PathOf(name);
    if (path.empty())
        return R::Failure("prefab name \"" + std::string(name) +
                          "\" is not a plain name under prefabs/");
    // A name is in the set only while ReadObjects runs for it below, so finding it here means that
    // call led back to the same prefab.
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
        if (it.key() != "name" && it.key() != "objects") {
            ReadScope scope(ctx, it.key());
            ctx.Fail("unknown field");
            return R::Failure(ctx.Error());
        }
    }
    if (!d.contains("objects")) {
        ReadScope scope(ctx, "objects");
        ctx.Fail("missing");
        return R::Failure(ctx.Error());
    }
    // Activation is held before the first object is read into the scene.
    if (!lib.templates) {
        lib.templates = std::make_unique<Scene>("Prefabs");
        lib.templates->HoldActivation();
    }
    lib.loading.insert(std::string(name));
    auto objects = lib.templates->ReadObjects(d["objects"], path, nullptr, false);
    // Erased before the result is checked, so a failed read does not make later tries look like
    // self-containment.
    lib.loading.erase(lib.loading.find(name));
    if (!objects) return R::Failure(objects.Error());

    std::vector<SceneObject*> roots;
    for (SceneObject* o : objects.Value())
        if (!o->Parent()) roots.push_back(o);
    if (roots.size() != 1) {
        // The objects are already in the shared scene, so they are removed before failing;
        // otherwise each failed try would leave its own behind.
        for (SceneObject* root : roots) lib.templates->Destroy(*root);
        lib.templates->FlushDestroyed();
        ReadScope scope(ctx, "objects");
        ctx.Fail("a prefab has exactly one root object, this one has " +
                 std::to_string(roots.size()));
        return R::Failure(ctx.Error());
    }
    lib.roots.emplace(std::string(name), roots.front());
    return R(roots.front());
}

void Prefabs::Clear() {
    Library& lib = GetLibrary();
    lib.roots.clear();
    lib.loading.clear();
    lib.templates.reset();
}

}  // namespace engine
