#include "engine/data/Prefab.h"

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
    std::map<std::string, const SceneObject*, std::less<>> roots;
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

const bool kKeeperRegistered =
    RegisterEngineService([] { return std::make_unique<TemplateKeeper>(); });
}  // namespace

std::string Prefabs::PathOf(std::string_view name) {
    if (!Content::IsPlainName(name)) return {};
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
    if (!lib.templates) {
        lib.templates = std::make_unique<Scene>("Prefabs");
        lib.templates->HoldActivation();
    }
    lib.loading.insert(std::string(name));
    auto objects = lib.templates->ReadObjects(d["objects"], path, nullptr, false);
    lib.loading.erase(lib.loading.find(name));
    if (!objects) return R::Failure(objects.Error());

    std::vector<SceneObject*> roots;
    for (SceneObject* o : objects.Value())
        if (!o->Parent()) roots.push_back(o);
    if (roots.size() != 1) {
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
