// Scene objects to and from JSON, through the registry. Scene files and template copies share
// this code, so a copy holds exactly what a file would.
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Prefab.h"

namespace engine {

namespace {
const std::unordered_set<std::string> kObjectKeys = {"id",     "name",      "tag",      "layer",
                                                     "active", "parent",    "position", "rotation",
                                                     "scale",  "components"};
// File ids stay far below the top of their type, so that fresh ids after them cannot overflow.
constexpr std::int64_t kMaxFileId = std::int64_t(1) << 62;

const std::unordered_set<std::string> kComponentKeys = {"type", "enabled", "fields"};
// A prefab instance: the prefab's own objects and components, placed and overridden here.
const std::unordered_set<std::string> kInstanceKeys = {"id",       "prefab", "name",     "tag",
                                                       "layer",    "active", "parent",   "position",
                                                       "rotation", "scale",  "overrides"};
const std::unordered_set<std::string> kOverrideKeys = {"path", "active", "type", "enabled",
                                                       "fields"};
}  // namespace

Json Scene::WriteObjects(const std::vector<const SceneObject*>& roots,
                         const std::function<Json(const SceneObject&)>& outside) const {
    std::vector<const SceneObject*> all;
    for (const SceneObject* r : roots) CollectPreOrder(*r, all);
    std::unordered_set<const SceneObject*> inside(all.begin(), all.end());

    WriteContext ctx;
    ctx.objectId = [&](const SceneObject& o) -> Json {
        if (inside.count(&o)) return o.FileId();
        return outside ? outside(o) : Json();
    };
    Json out = Json::array();
    for (const SceneObject* o : all) {
        Json j = Json::object();
        j["id"] = o->FileId();
        j["name"] = o->Name();
        j["tag"] = o->Tag();
        j["layer"] = o->Layer();
        j["active"] = o->ActiveSelf();
        if (o->Parent() && inside.count(o->Parent())) j["parent"] = o->Parent()->FileId();
        j["position"] = FieldCodec<Vec3>::Write(o->LocalPosition(), ctx);
        j["rotation"] = FieldCodec<Quat>::Write(o->LocalRotation(), ctx);
        j["scale"] = FieldCodec<Vec3>::Write(o->LocalScale(), ctx);
        Json components = Json::array();
        for (const auto& c : o->Components()) {
            Json cj = Json::object();
            cj["type"] = c->Type().Name();
            cj["enabled"] = c->IsEnabled();
            Json fields = Json::object();
            for (const ComponentField* f : c->Type().Fields()) fields[f->name] = f->write(*c, ctx);
            cj["fields"] = std::move(fields);
            components.push_back(std::move(cj));
        }
        j["components"] = std::move(components);
        out.push_back(std::move(j));
    }
    return out;
}

Result<std::vector<SceneObject*>> Scene::ReadObjects(
    const Json& objects, const std::string& file, SceneObject* parent, bool keepIds,
    const std::function<SceneObject*(std::int64_t)>& resolveOutside) {
    using R = Result<std::vector<SceneObject*>>;
    ReadContext ctx;
    ctx.file = file;
    if (!objects.is_array()) {
        ctx.Fail("expected a list of objects, got " + JsonTypeName(objects));
        return R::Failure(ctx.Error());
    }

    ActivationGuard guard(*this);
    std::vector<SceneObject*> created;
    std::unordered_map<std::int64_t, SceneObject*> byId;
    auto fail = [&]() {
        // Nothing came alive under the guard, so removing the objects runs no callbacks.
        std::vector<SceneObject*> roots;
        for (SceneObject* o : created)
            if (!o->Parent() ||
                std::find(created.begin(), created.end(), o->Parent()) == created.end())
                roots.push_back(o);
        if (!roots.empty()) DestroyNow(roots);
        return R::Failure(ctx.Error());
    };
    auto describe = [](const Json& j, std::size_t index) {
        std::string d = j.contains("id") ? j["id"].dump() : "#" + std::to_string(index);
        if (j.contains("name") && j["name"].is_string())
            d += " \"" + j["name"].get<std::string>() + "\"";
        if (j.contains("prefab") && j["prefab"].is_string())
            d += " (prefab \"" + j["prefab"].get<std::string>() + "\")";
        return d;
    };
    // Objects copied from prefabs take fresh ids, which must not meet the ids still to come.
    if (keepIds)
        for (const Json& j : objects)
            if (j.is_object() && j.contains("id") && j["id"].is_number_integer() &&
                j["id"].get<std::int64_t>() <= kMaxFileId)
                mMaxFileId = std::max(mMaxFileId, j["id"].get<std::int64_t>());

    // Pass 1: objects and their own members.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Json& j = objects[i];
        ctx.object = j.is_object() ? describe(j, i) : "#" + std::to_string(i);
        if (!j.is_object()) {
            ctx.Fail("expected an object, got " + JsonTypeName(j));
            return fail();
        }
        const bool instance = j.contains("prefab");
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!(instance ? kInstanceKeys : kObjectKeys).count(it.key())) {
                ReadScope scope(ctx, it.key());
                ctx.Fail(instance && it.key() == "components"
                             ? "a prefab instance takes its components from the prefab; "
                               "change them through \"overrides\""
                             : "unknown field");
                return fail();
            }
        }
        const SceneObject* prefab = nullptr;
        if (instance) {
            ReadScope scope(ctx, "prefab");
            std::string prefabName;
            if (!FieldCodec<std::string>::Read(prefabName, j["prefab"], ctx)) return fail();
            auto found = Prefabs::Get(prefabName);
            if (!found) {
                ctx.Fail(found.Error());
                return fail();
            }
            prefab = found.Value();
        }
        std::int64_t id = 0;
        {
            ReadScope scope(ctx, "id");
            if (!j.contains("id")) {
                ctx.Fail("missing");
                return fail();
            }
            if (!FieldCodec<std::int64_t>::Read(id, j["id"], ctx)) return fail();
            if (id > kMaxFileId) {
                ctx.Fail("id " + std::to_string(id) + " is too large");
                return fail();
            }
            if (byId.count(id)) {
                ctx.Fail("id " + std::to_string(id) + " is used twice");
                return fail();
            }
            if (keepIds && FindByFileId(id)) {
                ctx.Fail("id " + std::to_string(id) + " is already in the scene");
                return fail();
            }
        }
        std::string name = prefab ? prefab->Name() : std::string();
        if (j.contains("name")) {
            ReadScope scope(ctx, "name");
            if (!FieldCodec<std::string>::Read(name, j["name"], ctx)) return fail();
        }
        SceneObject& o = prefab ? *CopyObjects(*prefab, nullptr) : CreateObject(name);
        if (prefab) o.SetName(name);
        created.push_back(&o);
        byId[id] = &o;
        if (keepIds) {
            mByFileId.erase(o.mFileId);
            o.mFileId = id;
            mByFileId[id] = &o;
            mMaxFileId = std::max(mMaxFileId, id);
        }
        // An instance starts from its prefab root's values.
        std::string tag = o.mTag;
        int layer = o.mLayer;
        bool active = o.mActiveSelf;
        Vec3 position = o.mLocalPosition, scale = o.mLocalScale;
        Quat rotation = o.mLocalRotation;
        struct Member {
            const char* key;
            std::function<bool(const Json&)> read;
        };
        const Member members[] = {
            {"tag", [&](const Json& v) { return FieldCodec<std::string>::Read(tag, v, ctx); }},
            {"layer", [&](const Json& v) { return ReadLayerNumber(layer, v, ctx); }},
            {"active", [&](const Json& v) { return FieldCodec<bool>::Read(active, v, ctx); }},
            {"position", [&](const Json& v) { return FieldCodec<Vec3>::Read(position, v, ctx); }},
            {"rotation", [&](const Json& v) { return FieldCodec<Quat>::Read(rotation, v, ctx); }},
            {"scale", [&](const Json& v) { return FieldCodec<Vec3>::Read(scale, v, ctx); }},
        };
        for (const Member& m : members) {
            if (!j.contains(m.key)) continue;
            ReadScope scope(ctx, m.key);
            if (!m.read(j[m.key])) return fail();
        }
        if (layer < 0 || layer > 31) {
            ReadScope scope(ctx, "layer");
            ctx.Fail("layer " + std::to_string(layer) + " is outside 0..31");
            return fail();
        }
        o.SetTag(tag);
        o.mLayer = layer;
        o.mActiveSelf = active;
        o.PlaceLocal(position, rotation, scale);
    }

    // Pass 2: hierarchy, now that every object exists.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Json& j = objects[i];
        ctx.object = describe(j, i);
        SceneObject* o = created[i];
        if (!j.contains("parent") || j["parent"].is_null()) {
            if (parent) o->SetParent(parent, false);
            continue;
        }
        ReadScope scope(ctx, "parent");
        std::int64_t pid = 0;
        if (!FieldCodec<std::int64_t>::Read(pid, j["parent"], ctx)) return fail();
        auto it = byId.find(pid);
        if (it == byId.end()) {
            ctx.Fail("reference to missing object " + std::to_string(pid));
            return fail();
        }
        if (it->second == o || it->second->IsChildOf(*o)) {
            ctx.Fail("object is its own parent");
            return fail();
        }
        o->SetParent(it->second, false);
    }

    // Pass 3: components with defaults, so that component references can find them.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Json& j = objects[i];
        ctx.object = describe(j, i);
        if (!j.contains("components")) continue;
        ReadScope scope(ctx, "components");
        const Json& list = j["components"];
        if (!list.is_array()) {
            ctx.Fail("expected a list, got " + JsonTypeName(list));
            return fail();
        }
        for (std::size_t k = 0; k < list.size(); ++k) {
            ReadScope item(ctx, "[" + std::to_string(k) + "]");
            const Json& cj = list[k];
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
                ctx.Fail("expected {\"type\": name, \"fields\": {...}}");
                return fail();
            }
            for (auto it = cj.begin(); it != cj.end(); ++it) {
                if (!kComponentKeys.count(it.key())) {
                    ReadScope member(ctx, it.key());
                    ctx.Fail("unknown field");
                    return fail();
                }
            }
            const std::string typeName = cj["type"].get<std::string>();
            const TypeInfo* type = Registry::Find(typeName);
            if (!type || !type->IsCreatable()) {
                ctx.Fail("unknown component type \"" + typeName + "\"");
                return fail();
            }
            Component* c = created[i]->AddComponent(*type);
            if (cj.contains("enabled")) {
                ReadScope member(ctx, "enabled");
                bool enabled = true;
                if (!FieldCodec<bool>::Read(enabled, cj["enabled"], ctx)) return fail();
                c->mEnabled = enabled;
            }
        }
    }

    // Pass 4: fields.
    ctx.resolveObject = [&](const Json& id) -> SceneObject* {
        const std::int64_t v = id.get<std::int64_t>();
        auto it = byId.find(v);
        if (it != byId.end()) return it->second;
        return resolveOutside ? resolveOutside(v) : nullptr;
    };
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Json& j = objects[i];
        ctx.object = describe(j, i);
        if (j.contains("overrides") && !ReadOverrides(*created[i], j["overrides"], ctx))
            return fail();
        if (!j.contains("components")) continue;
        const Json& list = j["components"];
        for (std::size_t k = 0; k < list.size(); ++k) {
            const Json& cj = list[k];
            if (!cj.contains("fields")) continue;
            Component& c = *created[i]->Components()[k];
            ReadScope scope(ctx, c.Type().Name());
            if (!ReadFields<Component>(c, c.Type().Fields(), cj["fields"], ctx)) return fail();
        }
    }
    return created;
}

bool Scene::ReadOverrides(SceneObject& root, const Json& overrides, ReadContext& ctx) {
    ReadScope scope(ctx, "overrides");
    if (!overrides.is_array()) return ctx.Fail("expected a list, got " + JsonTypeName(overrides));
    for (std::size_t k = 0; k < overrides.size(); ++k) {
        ReadScope item(ctx, "[" + std::to_string(k) + "]");
        const Json& entry = overrides[k];
        if (!entry.is_object())
            return ctx.Fail("expected {\"path\": ..., \"type\": ..., \"fields\": {...}}, got " +
                            JsonTypeName(entry));
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            if (!kOverrideKeys.count(it.key())) {
                ReadScope member(ctx, it.key());
                return ctx.Fail("unknown field");
            }
        }
        SceneObject* target = &root;
        if (entry.contains("path")) {
            ReadScope member(ctx, "path");
            std::string path;
            if (!FieldCodec<std::string>::Read(path, entry["path"], ctx)) return false;
            if (!path.empty()) target = root.FindChild(path);
            if (!target) return ctx.Fail("no object \"" + path + "\" in the instance");
        }
        if (entry.contains("active")) {
            ReadScope member(ctx, "active");
            if (!FieldCodec<bool>::Read(target->mActiveSelf, entry["active"], ctx)) return false;
        }
        if (!entry.contains("type")) {
            if (entry.contains("fields") || entry.contains("enabled")) {
                ReadScope member(ctx, "type");
                return ctx.Fail("missing: fields and enabled belong to a component type");
            }
            continue;
        }
        std::string typeName;
        {
            ReadScope member(ctx, "type");
            if (!FieldCodec<std::string>::Read(typeName, entry["type"], ctx)) return false;
        }
        const TypeInfo* type = Registry::Find(typeName);
        Component* c = type ? target->GetComponent(*type) : nullptr;
        if (!c) {
            ReadScope member(ctx, "type");
            return ctx.Fail("no \"" + typeName + "\" component on \"" + target->Name() +
                            "\" in the instance");
        }
        if (entry.contains("enabled")) {
            ReadScope member(ctx, "enabled");
            if (!FieldCodec<bool>::Read(c->mEnabled, entry["enabled"], ctx)) return false;
        }
        if (entry.contains("fields")) {
            ReadScope member(ctx, c->Type().Name());
            if (!ReadFields<Component>(*c, c->Type().Fields(), entry["fields"], ctx)) return false;
        }
    }
    return true;
}

SceneObject* Scene::InstantiatePrefab(std::string_view name, const Vec3& position,
                                      const Quat& rotation, SceneObject* parent) {
    auto prefab = Prefabs::Get(name);
    if (!prefab) {
        Log::Error(prefab.Error());
        return nullptr;
    }
    return Instantiate(*prefab.Value(), position, rotation, parent);
}

}  // namespace engine
