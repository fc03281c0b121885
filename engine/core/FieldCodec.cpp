/*
 * Reads object and component references, rotations, colours and fixed-size float lists from JSON,
 * and writes references back. A reader that rejects its input returns false, and the reason is
 * kept in the shared ReadContext, which places it by file, object and the field path currently
 * pushed. Component references build on object references: the object is resolved first, then its
 * components are searched. Readers fill local values and assign the field last, so a failed read
 * leaves it untouched.
 */
#include "engine/core/FieldCodec.h"

#include <cmath>
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/core/SceneObject.h"

namespace engine {

bool ReadContext::Fail(std::string_view what) {
    if (!mError.empty()) return false;
    mError = file.empty() ? std::string("scene") : file;
    // With file "a.json", object "7" and path "levels[2].time" the message begins `a.json: object
    // 7, field "levels[2].time": `. With neither object nor path, the text follows the file name
    // directly.
    mError += ": ";
    if (!object.empty()) mError += "object " + object;
    // The path has to be taken now, because each ReadScope pops its segment as the readers return.
    const std::string path = FieldPath();
    if (!path.empty()) mError += (object.empty() ? "field \"" : ", field \"") + path + "\"";
    if (!object.empty() || !path.empty()) mError += ": ";
    mError += what;
    return false;
}

std::string ReadContext::FieldPath() const {
    std::string path;
    for (const std::string& s : mPath) {
        // An index attaches without a dot: "levels", "[2]", "time" gives "levels[2].time".
        if (!path.empty() && !s.empty() && s[0] != '[') path += '.';
        path += s;
    }
    return path;
}

std::string JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a text";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

namespace detail {

Json WriteObjectRef(const SceneObject* object, WriteContext& ctx) {
    // ReadObjectRef accepts null as "no object", so a reference without an id reads back empty
    // instead of failing.
    if (!object || !ctx.objectId) return Json();
    return ctx.objectId(*object);
}

bool ReadObjectRef(const Json& j, ReadContext& ctx, SceneObject*& out) {
    out = nullptr;
    if (j.is_null()) return true;
    // {"path": "Level1/Gate"} names an object from its root by name, across the files of a
    // scene, where an id would mean nothing to the reader.
    if (j.is_object() && !j.contains("object") && j.contains("path")) {
        // The size check refuses extra keys beside "path", so a misspelt or unsupported one is
        // reported, not ignored.
        if (j.size() != 1 || !j["path"].is_string())
            return ctx.Fail("expected {\"path\": \"Root/Child\"}, got " + j.dump());
        if (!ctx.resolvePath) return ctx.Fail("a path reference cannot be read here");
        out = ctx.resolvePath(j["path"].get<std::string>());
        // No Fail here: resolvePath records its own error when it returns null.
        return out != nullptr;
    }
    // {"object": id, "path": "Arm/Hand"} names an object below the one of that id: a part of a
    // prefab instance, whose own ids the outer file cannot know.
    if (j.is_object() && j.contains("object")) {
        std::string path;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "object") continue;
            if (it.key() != "path" || !it.value().is_string())
                return ctx.Fail("expected {\"object\": id, \"path\": \"Child/Name\"}, got " +
                                j.dump());
            path = it.value().get<std::string>();
        }
        SceneObject* base = nullptr;
        // The base goes through this same function, so "object" may itself be null, an id or a
        // nested reference.
        if (!ReadObjectRef(j["object"], ctx, base)) return false;
        // A null base gives an empty reference even when a path is present, and an empty path
        // names the base itself. Otherwise {"object": 7, "path": "Arm/Hand"} looks up "Arm/Hand"
        // below object 7.
        if (!base || path.empty()) {
            out = base;
            return true;
        }
        out = base->FindChild(path);
        if (!out)
            return ctx.Fail("no object \"" + path + "\" below object " + j["object"].dump() +
                            " \"" + base->Name() + "\"");
        return true;
    }
    if (!j.is_number_integer())
        return ctx.Fail("expected an object id or null, got " + JsonTypeName(j));
    // Without a resolver every id counts as missing, so the read fails instead of silently
    // dropping the reference.
    out = ctx.resolveObject ? ctx.resolveObject(j) : nullptr;
    if (!out) return ctx.Fail("reference to missing object " + j.dump());
    return true;
}

Json WriteComponentRef(const Component* component, WriteContext& ctx) {
    if (!component) return Json();
    Json id = WriteObjectRef(&component->Object(), ctx);
    // Without an object id the whole reference becomes null, as an object holding a null id would
    // only keep a useless type name.
    if (id.is_null()) return Json();
    Json out = Json::object();
    out["object"] = id;
    out["component"] = component->Type().Name();
    return out;
}

bool ReadComponentRef(const Json& j, ReadContext& ctx,
                      const std::function<bool(Component&)>& matches, Component*& out) {
    out = nullptr;
    if (j.is_null()) return true;
    Json id;
    const TypeInfo* type = nullptr;
    // A plain id leaves `type` null, so `matches` alone picks the component.
    if (j.is_number_integer()) {
        id = j;
    } else if (j.is_object() && (j.contains("object") || j.contains("path"))) {
        if (j.contains("object")) id = j["object"];
        if (j.contains("path")) {
            // Rebuilt without "component", since ReadObjectRef refuses keys other than "object"
            // and "path".
            id = Json{{"path", j["path"]}};
            if (j.contains("object")) id["object"] = j["object"];
        }
        if (j.contains("component")) {
            if (!j["component"].is_string())
                return ctx.Fail("expected a component type name, got " +
                                JsonTypeName(j["component"]));
            type = Registry::Find(j["component"].get<std::string>());
            if (!type)
                return ctx.Fail("unknown component type \"" + j["component"].get<std::string>() +
                                "\"");
        }
    } else {
        return ctx.Fail(
            "expected a component reference {\"object\": id, \"component\": type}, "
            "got " +
            JsonTypeName(j));
    }
    SceneObject* object = nullptr;
    if (!ReadObjectRef(id, ctx, object)) return false;
    // An empty object reference is a valid empty component reference, even if a type was named.
    if (!object) return true;
    // A component must pass both the type named in the JSON, if any, and the field's own type. The
    // first that does wins, so the order of Components() decides between several.
    for (const auto& c : object->Components()) {
        if (type && !c->Type().IsA(*type)) continue;
        if (matches(*c)) {
            out = c.get();
            return true;
        }
    }
    return ctx.Fail("reference to missing component " +
                    (type ? "\"" + type->Name() + "\" " : std::string()) + "on object " +
                    id.dump());
}

// `out` needs room for `count` floats. A failure part-way leaves the earlier entries written,
// which is why callers pass a local array.
bool ExpectNumbers(const Json& j, ReadContext& ctx, std::size_t count, float* out) {
    if (!j.is_array() || j.size() != count)
        return ctx.Fail("expected a list of " + std::to_string(count) + " numbers, got " +
                        JsonTypeName(j));
    for (std::size_t i = 0; i < count; ++i) {
        if (!j[i].is_number())
            return ctx.Fail("expected a list of " + std::to_string(count) + " numbers, got " +
                            JsonTypeName(j[i]) + " at " + std::to_string(i));
        // Fetched as double so the range is checked before narrowing: 1e39 is finite as a double
        // but above the float maximum of about 3.4e38, and is refused.
        const double v = j[i].get<double>();
        if (!FitsFloat(v))
            return ctx.Fail("number " + j[i].dump() + " at " + std::to_string(i) +
                            " is outside the range of a float");
        out[i] = static_cast<float>(v);
    }
    return true;
}

bool FitsFloat(double v) {
    // Infinity cannot be written back to JSON, so such a value would not survive a save.
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

}  // namespace detail

void FieldCopy<Ref<SceneObject>>::Copy(Ref<SceneObject>& dst, const Ref<SceneObject>& src,
                                       CopyContext& ctx) {
    const SceneObject* original = src.Get();
    // An empty source or an unset mapping gives an empty reference, so the copy does not point
    // back at the original.
    dst = Ref<SceneObject>(original && ctx.object ? ctx.object(*original) : nullptr);
}

bool FieldCodec<Ref<SceneObject>>::Read(Ref<SceneObject>& r, const Json& j, ReadContext& ctx) {
    SceneObject* object = nullptr;
    if (!detail::ReadObjectRef(j, ctx, object)) return false;
    r = Ref<SceneObject>(object);
    return true;
}

bool FieldCodec<Quat>::Read(Quat& q, const Json& j, ReadContext& ctx) {
    // The length of the list selects the form. Anything but three entries must pass the
    // four-number check below.
    if (j.is_array() && j.size() == 3) {
        float e[3];
        if (!detail::ExpectNumbers(j, ctx, 3, e)) return false;
        q = Euler(e[0], e[1], e[2]);
        return true;
    }
    float v[4];
    if (!detail::ExpectNumbers(j, ctx, 4, v)) return false;
    const double length2 =
        double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2] + double(v[3]) * v[3];
    // The limit is on the squared length, so it corresponds to a length of 1e-6. Written as a
    // negation, the test would also reject NaN.
    if (!(length2 > 1e-12) || !std::isfinite(length2))
        return ctx.Fail("a rotation needs a quaternion of non-zero length");
    // JSON keeps w last while this constructor takes it first: [0, 0, 0, 1] becomes Quat(1, 0, 0,
    // 0).
    q = Quat(v[3], v[0], v[1], v[2]);
    // Renormalising a unit quaternion can move its last bits, and a scene written and read
    // again must not change, so only rotations that are clearly off get normalised.
    // In double, so that large components do not overflow on the way.
    if (std::fabs(length2 - 1.0) > 1e-5) {
        // For [0, 0, 0, 2] the squared length is 4, so each part is divided by 2 and w becomes 1.
        const double length = std::sqrt(length2);
        q = Quat(static_cast<float>(v[3] / length), static_cast<float>(v[0] / length),
                 static_cast<float>(v[1] / length), static_cast<float>(v[2] / length));
    }
    return true;
}

bool FieldCodec<Color>::Read(Color& c, const Json& j, ReadContext& ctx) {
    if (j.is_array() && j.size() == 3) {
        float v[3];
        if (!detail::ExpectNumbers(j, ctx, 3, v)) return false;
        // [1, 0, 0] reads as opaque red. Components are not clamped, so values above 1 are kept.
        c = {v[0], v[1], v[2], 1};
        return true;
    }
    float v[4];
    if (!detail::ExpectNumbers(j, ctx, 4, v)) return false;
    c = {v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace engine
