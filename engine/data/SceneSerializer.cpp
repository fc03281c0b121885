// Scene objects to and from JSON, through the registry. Scene files and template copies share
// this code, so a copy holds exactly what a file would.
#include <unordered_map>
#include <unordered_set>

#include "engine/data/SceneSerializer.h"

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Scene.h"
#include "engine/data/Prefab.h"

namespace engine {

namespace {
// The keys a plain object may have. Any other key is an error, so that a misspelt one does not
// pass unnoticed.
const std::unordered_set<std::string> kObjectKeys = {"id",     "name",      "tag",      "layer",
                                                     "active", "parent",    "position", "rotation",
                                                     "scale",  "components"};
// File ids stay far below the top of their type, so that fresh ids after them cannot overflow.
constexpr std::int64_t kMaxFileId = std::int64_t(1) << 62;

const std::unordered_set<std::string> kComponentKeys = {"type", "enabled", "fields"};
// A prefab instance: the prefab's own objects and components, placed and overridden here.
const std::unordered_set<std::string> kInstanceKeys = {
    "id",     "prefab",   "name",     "tag",   "layer",      "active",
    "parent", "position", "rotation", "scale", "parameters", "overrides"};
// The "path" picks an object within the instance and "type" a component on it; "active" belongs to
// the object, "enabled" and "fields" to the component.
const std::unordered_set<std::string> kOverrideKeys = {"path", "active", "type", "enabled",
                                                       "fields"};
const std::unordered_set<std::string> kAppendKeys = {"path", "type", "field", "value"};

// The object a path from the top objects of a read names, one name per level; a name that
// fits none or several objects is an error.
SceneObject* FindPath(const std::vector<SceneObject*>& tops, std::string_view path,
                      ReadContext& ctx) {
    // Kept for the messages, since path is shortened as the walk goes down.
    const std::string whole(path);
    SceneObject* at = nullptr;
    // Each round takes one name and looks for it among the children of the object found so far, or
    // among the top objects at the start. "Arena/Gate" first finds "Arena" in tops, then "Gate"
    // under it; the second round meets no slash, so its name is the whole rest and its object the
    // result.
    while (true) {
        const std::size_t slash = path.find('/');
        const std::string name(path.substr(0, slash));
        SceneObject* next = nullptr;
        int count = 0;
        for (SceneObject* c : at ? at->Children() : tops) {
            if (c->Name() != name) continue;
            if (!next) next = c;
            // Counting goes on past the first match, so that the message can say how many objects
            // share the name.
            ++count;
        }
        if (count != 1) {
            const std::string where =
                at ? "under \"" + at->Name() + "\"" : std::string("at the top of the scene");
            ctx.Fail(count == 0
                         ? "no object \"" + whole + "\": nothing named \"" + name + "\" " + where
                         : "the path \"" + whole + "\" is ambiguous: " + std::to_string(count) +
                               " objects named \"" + name + "\" " + where);
            return nullptr;
        }
        at = next;
        if (slash == std::string_view::npos) return at;
        path = path.substr(slash + 1);
    }
}

// A prefab instance's "parameters", each set on every field its prefab feeds from it.
bool ReadParameters(SceneObject& root, const Json& instance, ReadContext& ctx) {
    ReadScope scope(ctx, "parameters");
    const Json& values = instance["parameters"];
    if (!values.is_object()) return ctx.Fail("expected an object, got " + JsonTypeName(values));
    // Needs no type check: pass 1 of ReadParts allows "parameters" only beside a "prefab", which
    // it has already read as a string.
    const std::string prefab = instance["prefab"].get<std::string>();
    const PrefabParameters* declared = Prefabs::Parameters(prefab);
    for (auto it = values.begin(); it != values.end(); ++it) {
        ReadScope name(ctx, it.key());
        // A null declared means there are no parameters to look in. The condition below tests it
        // first, so the default-made iterator is never compared or followed.
        auto found = declared ? declared->find(it.key()) : PrefabParameters::const_iterator();
        if (!declared || found == declared->end()) {
            std::string names;
            if (declared)
                for (const auto& [n, unused] : *declared) names += (names.empty() ? "" : ", ") + n;
            return ctx.Fail("prefab \"" + prefab + "\" has no such parameter" +
                            (names.empty() ? std::string() : " (it has " + names + ")"));
        }
        // One parameter can feed several fields, and each target reads the same JSON value for
        // itself. A target that finds no component under this root explains it in why.
        for (const PrefabParameter::Target& target : found->second.targets) {
            std::string why;
            Component* c = target.Find(root, why);
            if (!c) return ctx.Fail(why);
            if (!c->Type().FindField(target.field)->read(*c, it.value(), ctx)) return false;
        }
    }
    return true;
}

// A part's "append": entries it adds to list fields of objects anywhere in the scene, as a
// level adds its record to the controller's list of levels.
bool ReadAppends(const Json& list, const std::vector<SceneObject*>& tops, ReadContext& ctx) {
    // Entries run in list order and the first failure stops the rest. Entries before it are not
    // taken back here; ReadParts removes the objects it created instead.
    ReadScope scope(ctx, "append");
    if (!list.is_array()) return ctx.Fail("expected a list, got " + JsonTypeName(list));
    for (std::size_t k = 0; k < list.size(); ++k) {
        ReadScope item(ctx, "[" + std::to_string(k) + "]");
        const Json& entry = list[k];
        if (!entry.is_object())
            return ctx.Fail(
                "expected {\"path\": ..., \"type\": ..., \"field\": ..., \"value\": ...}, got " +
                JsonTypeName(entry));
        for (const char* key : {"path", "type", "field", "value"})
            if (!entry.contains(key)) {
                ReadScope member(ctx, key);
                return ctx.Fail("missing");
            }
        for (auto it = entry.begin(); it != entry.end(); ++it)
            if (!kAppendKeys.count(it.key())) {
                ReadScope member(ctx, it.key());
                return ctx.Fail("unknown field");
            }
        std::string path, typeName, fieldName;
        SceneObject* target = nullptr;
        {
            // The braces close each member's scope before the next one opens, so that an error in
            // "type" is not reported as lying inside "path".
            ReadScope member(ctx, "path");
            if (!FieldCodec<std::string>::Read(path, entry["path"], ctx)) return false;
            if (!(target = FindPath(tops, path, ctx))) return false;
        }
        Component* c = nullptr;
        {
            ReadScope member(ctx, "type");
            if (!FieldCodec<std::string>::Read(typeName, entry["type"], ctx)) return false;
            const TypeInfo* type = Registry::Find(typeName);
            c = type ? target->GetComponent(*type) : nullptr;
            if (!c) return ctx.Fail("no \"" + typeName + "\" component on \"" + path + "\"");
        }
        const ComponentField* field = nullptr;
        {
            ReadScope member(ctx, "field");
            if (!FieldCodec<std::string>::Read(fieldName, entry["field"], ctx)) return false;
            field = c->Type().FindField(fieldName);
            // The append function is what tells a list field from the others; a field without one
            // is refused like an unknown name.
            if (!field || !field->append)
                return ctx.Fail("\"" + typeName + "\" has no list field \"" + fieldName + "\"");
        }
        ReadScope member(ctx, "value");
        if (!field->append(*c, entry["value"], ctx)) return false;
    }
    return true;
}
}  // namespace

// Writes the roots and the objects under them as one flat array, in which the tree survives as
// "parent" ids. A reference to an object that is not in the array goes to the outside callback, or
// is written as null without one. Each registered field of each component is written, whatever its
// value. ReadObjects takes the result back.
Json SceneSerializer::WriteObjects(const Scene&, const std::vector<const SceneObject*>& roots,
                                   const std::function<Json(const SceneObject&)>& outside) {
    std::vector<const SceneObject*> all;
    for (const SceneObject* r : roots) CollectPreOrder(*r, all);
    // All objects are gathered before any is written, because a field may refer to an object that
    // comes later in the array.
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
        // A parent that is not being written is left out, so the reader sees a top object and can
        // put it under a parent of its own choice.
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

Result<std::vector<SceneObject*>> SceneSerializer::ReadObjects(
    Scene& scene, const Json& objects, const std::string& file, SceneObject* parent, bool keepIds,
    const std::function<SceneObject*(std::int64_t)>& resolveOutside) {
    return ReadParts(scene, {Part{file, &objects, nullptr}}, parent, keepIds, resolveOutside);
}

// Builds the objects in four passes, each finishing all parts before the next starts, because a
// parent or a reference may name an object further on. The result has one pointer per file entry,
// in part order; children that a prefab brings along are not in it. On failure the objects made so
// far are destroyed. With keepIds the first part's ids become the scene's ids; otherwise file ids
// serve only to resolve references during this read.
Result<std::vector<SceneObject*>> SceneSerializer::ReadParts(
    Scene& scene, const std::vector<Part>& parts, SceneObject* parent, bool keepIds,
    const std::function<SceneObject*(std::int64_t)>& resolveOutside) {
    using R = Result<std::vector<SceneObject*>>;
    ReadContext ctx;
    // The lists are all checked before anything is created, as the code below takes their sizes
    // and indexes them as arrays.
    for (const Part& part : parts) {
        if (!part.objects->is_array()) {
            ctx.file = part.file;
            ctx.Fail("expected a list of objects, got " + JsonTypeName(*part.objects));
            return R::Failure(ctx.Error());
        }
    }

    // Held through all passes, so that no object comes alive before its hierarchy, components and
    // fields are in place.
    Scene::ActivationGuard guard(scene);
    std::vector<SceneObject*> created;
    // Each part's ids are its own; `first[p]` is where its objects start in `created`.
    std::vector<std::unordered_map<std::int64_t, SceneObject*>> byId(parts.size());
    std::vector<std::size_t> first;
    auto fail = [&]() {
        // Nothing came alive under the guard, so removing the objects runs no callbacks.
        std::vector<SceneObject*> roots;
        // Only objects whose parent was not made by this read are handed over; the others go with
        // their parent. An object already placed under the caller's parent counts as such a root.
        for (SceneObject* o : created)
            if (!o->Parent() ||
                std::find(created.begin(), created.end(), o->Parent()) == created.end())
                roots.push_back(o);
        if (!roots.empty()) scene.DestroyNow(roots);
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
    // Runs `step` on each object of each part, in order, with the context naming it.
    auto each = [&](const std::function<bool(std::size_t part, std::size_t index, const Json&,
                                             SceneObject*)>& step) {
        for (std::size_t p = 0; p < parts.size(); ++p) {
            ctx.file = parts[p].file;
            const Json& objects = *parts[p].objects;
            for (std::size_t i = 0; i < objects.size(); ++i) {
                const Json& j = objects[i];
                ctx.object = j.is_object() ? describe(j, i) : "#" + std::to_string(i);
                // Parts lie one after another in created: with 3 and 2 objects, first is {0, 3},
                // and entry 1 of the second part is created[4]. In pass 1 the entry's object does
                // not exist yet, so the step gets null; the later passes get the object.
                const std::size_t at = first[p] + i;
                if (!step(p, i, j, at < created.size() ? created[at] : nullptr)) return false;
            }
        }
        return true;
    };
    // The first part keeps its ids; objects copied from prefabs and the other parts' objects
    // take fresh ones, which must not meet the ids still to come.
    if (keepIds && !parts.empty())
        for (const Json& j : *parts.front().objects)
            if (j.is_object() && j.contains("id") && j["id"].is_number_integer() &&
                j["id"].get<std::int64_t>() <= kMaxFileId)
                scene.mMaxFileId = std::max(scene.mMaxFileId, j["id"].get<std::int64_t>());

    // Pass 1: objects and their own members.
    for (std::size_t p = 0, n = 0; p < parts.size(); n += parts[p++].objects->size())
        first.push_back(n);
    if (!each([&](std::size_t p, std::size_t, const Json& j, SceneObject*) {
            if (!j.is_object()) return ctx.Fail("expected an object, got " + JsonTypeName(j));
            const bool instance = j.contains("prefab");
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!(instance ? kInstanceKeys : kObjectKeys).count(it.key())) {
                    ReadScope scope(ctx, it.key());
                    return ctx.Fail(instance && it.key() == "components"
                                        ? "a prefab instance takes its components from the "
                                          "prefab; change them through \"overrides\""
                                        : "unknown field");
                }
            }
            const SceneObject* prefab = nullptr;
            if (instance) {
                ReadScope scope(ctx, "prefab");
                std::string prefabName;
                if (!FieldCodec<std::string>::Read(prefabName, j["prefab"], ctx)) return false;
                auto found = Prefabs::Get(prefabName);
                if (!found) return ctx.Fail(found.Error());
                prefab = found.Value();
            }
            // Later parts may repeat ids of the first one, so theirs stay out of the scene, and
            // their objects keep the fresh ids they were created with.
            const bool keep = keepIds && p == 0;
            std::int64_t id = 0;
            {
                ReadScope scope(ctx, "id");
                if (!j.contains("id")) return ctx.Fail("missing");
                if (!FieldCodec<std::int64_t>::Read(id, j["id"], ctx)) return false;
                if (id > kMaxFileId) return ctx.Fail("id " + std::to_string(id) + " is too large");
                // Duplicates are judged within one part, matching how references are looked up. A
                // kept id must also be free in the scene, which may hold objects from before this
                // read.
                if (byId[p].count(id))
                    return ctx.Fail("id " + std::to_string(id) + " is used twice");
                if (keep && scene.FindByFileId(id))
                    return ctx.Fail("id " + std::to_string(id) + " is already in the scene");
            }
            std::string name = prefab ? prefab->Name() : std::string();
            if (j.contains("name")) {
                ReadScope scope(ctx, "name");
                if (!FieldCodec<std::string>::Read(name, j["name"], ctx)) return false;
            }
            // For an instance this is the root of the copy. Only that root gets the file's id and
            // a place in created, so "parent" entries cannot name the copy's children.
            SceneObject& o =
                prefab ? *scene.CopyObjects(*prefab, nullptr) : scene.CreateObject(name);
            if (prefab) o.SetName(name);
            // Recorded before the members are read, so that a failure below still finds this
            // object and removes it.
            created.push_back(&o);
            byId[p][id] = &o;
            if (keep) {
                // Creation has already given the object an id. Its old entry has to go, or the
                // scene would still find the object under an id it no longer has.
                scene.mByFileId.erase(o.mFileId);
                o.mFileId = id;
                scene.mByFileId[id] = &o;
                scene.mMaxFileId = std::max(scene.mMaxFileId, id);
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
                {"position",
                 [&](const Json& v) { return FieldCodec<Vec3>::Read(position, v, ctx); }},
                {"rotation",
                 [&](const Json& v) { return FieldCodec<Quat>::Read(rotation, v, ctx); }},
                {"scale", [&](const Json& v) { return FieldCodec<Vec3>::Read(scale, v, ctx); }},
            };
            // A key that is left out keeps the local's starting value, so an instance that gives
            // only "position" keeps its prefab's rotation and scale.
            for (const Member& m : members) {
                if (!j.contains(m.key)) continue;
                ReadScope scope(ctx, m.key);
                if (!m.read(j[m.key])) return false;
            }
            // Tests the final value, whether it came from the file or from the prefab: 31 passes,
            // 32 and -1 fail.
            if (layer < 0 || layer > 31) {
                ReadScope scope(ctx, "layer");
                return ctx.Fail("layer " + std::to_string(layer) + " is outside 0..31");
            }
            o.SetTag(tag);
            o.mLayer = layer;
            o.mActiveSelf = active;
            o.PlaceLocal(position, rotation, scale);
            return true;
        }))
        return fail();

    // Pass 2: hierarchy, now that every object exists. Parents are ids of the same part.
    std::vector<SceneObject*> tops;  // the objects no file puts under another, for paths
    if (!each([&](std::size_t p, std::size_t, const Json& j, SceneObject* o) {
            // A missing parent and a null one mean the same. Such an object goes into tops, where
            // paths start, even if it is then put under the caller's parent.
            if (!j.contains("parent") || j["parent"].is_null()) {
                tops.push_back(o);
                if (parent) o->SetParent(parent, false);
                return true;
            }
            ReadScope scope(ctx, "parent");
            std::int64_t pid = 0;
            if (!FieldCodec<std::int64_t>::Read(pid, j["parent"], ctx)) return false;
            auto it = byId[p].find(pid);
            if (it == byId[p].end())
                return ctx.Fail("reference to missing object " + std::to_string(pid));
            // Parents are set one at a time, so a loop shows when its last link is made: with
            // object 1 already under 2, giving 2 the parent 1 finds that 1 is a child of 2, and
            // fails.
            if (it->second == o || it->second->IsChildOf(*o))
                return ctx.Fail("object is its own parent");
            o->SetParent(it->second, false);
            return true;
        }))
        return fail();

    // Pass 3: components with defaults, so that component references can find them.
    if (!each([&](std::size_t, std::size_t, const Json& j, SceneObject* o) {
            // Prefab instances leave here too: pass 1 refuses the key for them, and their
            // components came with the copy.
            if (!j.contains("components")) return true;
            ReadScope scope(ctx, "components");
            const Json& list = j["components"];
            if (!list.is_array()) return ctx.Fail("expected a list, got " + JsonTypeName(list));
            for (std::size_t k = 0; k < list.size(); ++k) {
                ReadScope item(ctx, "[" + std::to_string(k) + "]");
                const Json& cj = list[k];
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                    return ctx.Fail("expected {\"type\": name, \"fields\": {...}}");
                for (auto it = cj.begin(); it != cj.end(); ++it) {
                    if (!kComponentKeys.count(it.key())) {
                        ReadScope member(ctx, it.key());
                        return ctx.Fail("unknown field");
                    }
                }
                const std::string typeName = cj["type"].get<std::string>();
                const TypeInfo* type = Registry::Find(typeName);
                if (!type || !type->IsCreatable())
                    return ctx.Fail("unknown component type \"" + typeName + "\"");
                Component* c = o->AddComponent(*type);
                if (cj.contains("enabled")) {
                    ReadScope member(ctx, "enabled");
                    bool enabled = true;
                    if (!FieldCodec<bool>::Read(enabled, cj["enabled"], ctx)) return false;
                    c->mEnabled = enabled;
                }
            }
            return true;
        }))
        return fail();

    // Pass 4: fields, then what the parts add to lists of objects in other parts.
    std::size_t current = 0;
    // An id is looked up in the part being read first and then passed to resolveOutside, if there
    // is one. The part number is captured by reference, so current has to be set before any field
    // or appended value of a part is read.
    ctx.resolveObject = [&](const Json& id) -> SceneObject* {
        const std::int64_t v = id.get<std::int64_t>();
        auto it = byId[current].find(v);
        if (it != byId[current].end()) return it->second;
        return resolveOutside ? resolveOutside(v) : nullptr;
    };
    // Unlike ids, paths reach across parts, since tops holds the top objects of all of them.
    ctx.resolvePath = [&](std::string_view path) { return FindPath(tops, path, ctx); };
    if (!each([&](std::size_t p, std::size_t, const Json& j, SceneObject* o) {
            current = p;
            // Parameters go first, so an override of the same field is written last and wins.
            if (j.contains("parameters") && !ReadParameters(*o, j, ctx)) return false;
            if (j.contains("overrides") && !ReadOverrides(*o, j["overrides"], ctx)) return false;
            if (!j.contains("components")) return true;
            const Json& list = j["components"];
            for (std::size_t k = 0; k < list.size(); ++k) {
                const Json& cj = list[k];
                if (!cj.contains("fields")) continue;
                // Counts on pass 3 having added one component per list entry, in the same order,
                // to an object that had none. A change to how components are added must keep the
                // two in step.
                Component& c = *o->Components()[k];
                ReadScope scope(ctx, c.Type().Name());
                if (!ReadFields<Component>(c, c.Type().Fields(), cj["fields"], ctx)) return false;
            }
            return true;
        }))
        return fail();
    // Appends wait until the fields of all parts are read, so that no later field read can replace
    // a list they have added to. Setting current makes ids in an appended value mean objects of
    // the part that appends it.
    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (!parts[p].append) continue;
        current = p;
        ctx.file = parts[p].file;
        // An append belongs to no single object entry; without this, messages would name the last
        // object read.
        ctx.object.clear();
        if (!ReadAppends(*parts[p].append, tops, ctx)) return fail();
    }
    return created;
}

// Changes an instance entry by entry, in list order, so a later entry can overwrite an earlier
// one. ReadParts calls it in pass 4, when the object references among the fields can be resolved.
bool SceneSerializer::ReadOverrides(SceneObject& root, const Json& overrides, ReadContext& ctx) {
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
            // An empty path means the instance's root, just like a missing one.
            if (!path.empty()) target = root.FindChild(path);
            if (!target) return ctx.Fail("no object \"" + path + "\" in the instance");
        }
        if (entry.contains("active")) {
            ReadScope member(ctx, "active");
            // Reads straight into the member, so no setter runs; during ReadParts the activation
            // guard is still held at this point.
            if (!FieldCodec<bool>::Read(target->mActiveSelf, entry["active"], ctx)) return false;
        }
        // Without a type the entry can change only the object itself. Having "fields" or "enabled"
        // here is an error, as there is no component for them to go to and ignoring them would
        // hide the mistake.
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

// Looks the prefab up by name and leaves the copying to the scene. If the lookup fails, the error
// is logged and the result is null, which callers have to expect.
SceneObject* InstantiatePrefab(Scene& scene, std::string_view name, const Vec3& position,
                               const Quat& rotation, SceneObject* parent) {
    auto prefab = Prefabs::Get(name);
    if (!prefab) {
        Log::Error(prefab.Error());
        return nullptr;
    }
    return scene.Instantiate(*prefab.Value(), position, rotation, parent);
}

}  // namespace engine
