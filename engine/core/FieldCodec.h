#pragma once

#include <array>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Component;
class SceneObject;

/// Turns scene objects into the ids a file or a copy uses for them.
struct WriteContext {
    /// The id to write for an object; null JSON for an object outside what is written.
    std::function<Json(const SceneObject&)> objectId;
};

/// Maps the references of an original onto its copy, so that a template copies without going
/// through JSON.
struct CopyContext {
    /// The object a reference to `original` points to in the copy; null drops the reference.
    std::function<SceneObject*(const SceneObject& original)> object;
    /// The same for a component.
    std::function<Component*(const Component& original)> component;
};

/// Where a value is read from, so that the first error names the file, the object and the field.
class ReadContext {
public:
    std::string file;  ///< the file being read, for messages
    std::string object;  ///< the object being read, for messages
    /// The object a file id names, or null when there is none.
    std::function<SceneObject*(const Json& id)> resolveObject;
    /// The object a path from a root ("Level1/Gate") names; null, with the error recorded,
    /// when none does or more than one does. Unset: paths are not readable here.
    std::function<SceneObject*(std::string_view path)> resolvePath;

    /// Records the first error (later ones are dropped) and returns false.
    bool Fail(std::string_view what);
    /// Whether an error was recorded.
    bool Failed() const { return !mError.empty(); }
    /// "file: object ..., field "a.b[2]": what"
    const std::string& Error() const { return mError; }

    /// Enters a field path segment ("levels", "[2]"); ReadScope pairs it with Pop.
    void Push(std::string segment) { mPath.push_back(std::move(segment)); }
    /// Leaves the last path segment.
    void Pop() { mPath.pop_back(); }
    /// The field path being read, like "Controller.levels[2].time".
    std::string FieldPath() const;

private:
    std::vector<std::string> mPath;
    std::string mError;
};

/// Pushes a path segment for the lifetime of this object.
class ReadScope {
public:
    /// Pushes `segment` onto the context's path; the context must outlive the scope.
    ReadScope(ReadContext& ctx, std::string segment) : mCtx(ctx) { mCtx.Push(std::move(segment)); }
    /// Pops the segment.
    ~ReadScope() { mCtx.Pop(); }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    ReadContext& mCtx;
};

/// A serialised field of an owner type (a component or a record).
template <class Owner>
struct FieldInfo {
    /// The member's name in files.
    std::string name;
    /// The owner's value as JSON.
    std::function<Json(const Owner&, WriteContext&)> write;
    /// Reads the value into the owner; false, with the error in the context, on bad JSON.
    std::function<bool(Owner&, const Json&, ReadContext&)> read;
    /// For a list: reads one more entry onto its end; unset for other values.
    std::function<bool(Owner&, const Json&, ReadContext&)> append;
    /// A reference (or list of references) the owner's code relies on: an empty one is a
    /// configuration error of the scene. Set by Required() at registration.
    bool required = false;
    /// Adds to `out` the path (starting with `path`) of each empty required reference in the
    /// owner's value, looking into records and lists; `required` is this field's mark.
    std::function<void(const Owner&, bool required, const std::string& path,
                       std::vector<std::string>& out)>
        emptyRequired;
    /// Copies the value from one owner to another, references mapped through the context.
    std::function<void(Owner&, const Owner&, CopyContext&)> copy;
};

/// The JSON type name used in "expected ..., got ..." messages.
std::string JsonTypeName(const Json& j);

/// The fields of a plain record type, registered once with Registry::Record.
template <class R>
struct RecordInfo {
    /// The registered record name; empty until Registry::Record runs.
    static std::string& Name() {
        static std::string name;
        return name;
    }
    /// The registered fields, in registration order.
    static std::vector<FieldInfo<R>>& Fields() {
        static std::vector<FieldInfo<R>> fields;
        return fields;
    }
};

/// The names of an enumeration's values, registered once with Registry::Enum.
template <class E>
struct EnumInfo {
    /// Name and value pairs, in registration order.
    static std::vector<std::pair<std::string, E>>& Values() {
        static std::vector<std::pair<std::string, E>> values;
        return values;
    }
};

namespace detail {
/// The object's id through ctx.objectId; null JSON for no object or no id function.
Json WriteObjectRef(const SceneObject* object, WriteContext& ctx);
/// Reads an object id (or null: no object); an id nothing resolves is an error.
bool ReadObjectRef(const Json& j, ReadContext& ctx, SceneObject*& out);
/// {"object": id, "component": "Type"}; null JSON when the object has no id.
Json WriteComponentRef(const Component* component, WriteContext& ctx);
/// Reads {"object": id, "component": "Type"} or a plain id; `matches` tells whether a component
/// is of the field's type.
bool ReadComponentRef(const Json& j, ReadContext& ctx,
                      const std::function<bool(Component&)>& matches, Component*& out);
/// Reads an array of exactly `count` finite numbers that fit a float into `out`.
bool ExpectNumbers(const Json& j, ReadContext& ctx, std::size_t count, float* out);
/// Whether a JSON number can be held by a float and written back.
bool FitsFloat(double v);
}  // namespace detail

/// Reads and writes a T as JSON: Write(value, ctx) and Read(value, json, ctx), false on error.
template <class T, class Enable = void>
struct FieldCodec;

/// Whether T is a Ref.
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
/// Whether T is a std::vector.
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

/// Booleans as JSON true and false.
template <>
struct FieldCodec<bool> {
    /// The value as JSON.
    static Json Write(const bool& v, WriteContext&) { return v; }
    /// Reads `j` into `v`, unchanged on error; false with the error in `ctx`.
    static bool Read(bool& v, const Json& j, ReadContext& ctx) {
        if (!j.is_boolean()) return ctx.Fail("expected a boolean, got " + JsonTypeName(j));
        v = j.get<bool>();
        return true;
    }
};

/// Integers as JSON integers; any other number is an error.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    /// The value as JSON.
    static Json Write(const T& v, WriteContext&) { return v; }
    /// Reads `j` into `v`, unchanged on error; false with the error in `ctx`.
    static bool Read(T& v, const Json& j, ReadContext& ctx) {
        if (!j.is_number_integer()) return ctx.Fail("expected an integer, got " + JsonTypeName(j));
        // Out-of-range numbers would wrap silently.
        const bool fits = j.is_number_unsigned()
                              ? j.get<std::uint64_t>() <=
                                    static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                              : j.get<std::int64_t>() >=
                                        static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
                                    (std::is_unsigned_v<T> ||
                                     j.get<std::int64_t>() <=
                                         static_cast<std::int64_t>(std::numeric_limits<T>::max()));
        if (!fits) return ctx.Fail("integer " + j.dump() + " is out of range");
        v = j.get<T>();
        return true;
    }
};

/// Floating-point numbers from any JSON number; a float rejects values outside its range.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    /// The value as JSON.
    static Json Write(const T& v, WriteContext&) { return v; }
    /// Reads `j` into `v`, unchanged on error; false with the error in `ctx`.
    static bool Read(T& v, const Json& j, ReadContext& ctx) {
        if (!j.is_number()) return ctx.Fail("expected a number, got " + JsonTypeName(j));
        if (std::is_same_v<T, float> && !detail::FitsFloat(j.get<double>()))
            return ctx.Fail("number " + j.dump() + " is outside the range of a float");
        v = j.get<T>();
        return true;
    }
};

/// Texts as JSON strings.
template <>
struct FieldCodec<std::string> {
    /// The value as JSON.
    static Json Write(const std::string& v, WriteContext&) { return v; }
    /// Reads `j` into `v`, unchanged on error; false with the error in `ctx`.
    static bool Read(std::string& v, const Json& j, ReadContext& ctx) {
        if (!j.is_string()) return ctx.Fail("expected a text, got " + JsonTypeName(j));
        v = j.get<std::string>();
        return true;
    }
};

/// Enumerations by registered name; a bare integer must be one of the registered values.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    /// The value as JSON.
    static Json Write(const E& v, WriteContext&) {
        for (const auto& [name, value] : EnumInfo<E>::Values())
            if (value == v) return name;
        return static_cast<std::underlying_type_t<E>>(v);
    }
    /// Reads `j` into `v`, unchanged on error; false with the error in `ctx`.
    static bool Read(E& v, const Json& j, ReadContext& ctx) {
        if (j.is_number_integer()) {
            // A number must be one of the named values, when names are registered.
            const auto& values = EnumInfo<E>::Values();
            if (values.empty()) {
                v = static_cast<E>(j.get<std::underlying_type_t<E>>());
                return true;
            }
            for (const auto& [name, value] : values) {
                if (j.get<std::int64_t>() ==
                    static_cast<std::int64_t>(static_cast<std::underlying_type_t<E>>(value))) {
                    v = value;
                    return true;
                }
            }
            return ctx.Fail("unknown value " + j.dump());
        }
        if (!j.is_string()) return ctx.Fail("expected a name, got " + JsonTypeName(j));
        for (const auto& [name, value] : EnumInfo<E>::Values()) {
            if (name == j.get<std::string>()) {
                v = value;
                return true;
            }
        }
        return ctx.Fail("unknown value \"" + j.get<std::string>() + "\"");
    }
};

/// Vectors of N floats as an array of exactly N numbers.
template <int N>
struct VecCodec {
    template <class V>
    /// The value as JSON.
    static Json Write(const V& v) {
        Json a = Json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
    template <class V>
    /// Reads `j` into `v`, unchanged on error; false with the error in `ctx`.
    static bool Read(V& v, const Json& j, ReadContext& ctx) {
        float values[N];
        if (!detail::ExpectNumbers(j, ctx, N, values)) return false;
        for (int i = 0; i < N; ++i) v[i] = values[i];
        return true;
    }
};

/// A Vec2 as [x, y].
template <>
struct FieldCodec<Vec2> {
    /// The value as JSON.
    static Json Write(const Vec2& v, WriteContext&) { return VecCodec<2>::Write(v); }
    /// Reads `j` into `v`, unchanged on error; false with the error in `ctx`.
    static bool Read(Vec2& v, const Json& j, ReadContext& ctx) {
        return VecCodec<2>::Read(v, j, ctx);
    }
};
/// A Vec3 as [x, y, z].
template <>
struct FieldCodec<Vec3> {
    /// The value as JSON.
    static Json Write(const Vec3& v, WriteContext&) { return VecCodec<3>::Write(v); }
    /// Reads `j` into `v`, unchanged on error; false with the error in `ctx`.
    static bool Read(Vec3& v, const Json& j, ReadContext& ctx) {
        return VecCodec<3>::Read(v, j, ctx);
    }
};
/// A Vec4 as [x, y, z, w].
template <>
struct FieldCodec<Vec4> {
    /// The value as JSON.
    static Json Write(const Vec4& v, WriteContext&) { return VecCodec<4>::Write(v); }
    /// Reads `j` into `v`, unchanged on error; false with the error in `ctx`.
    static bool Read(Vec4& v, const Json& j, ReadContext& ctx) {
        return VecCodec<4>::Read(v, j, ctx);
    }
};

/// Rotations are written as [x, y, z, w]; three numbers read as Euler angles in degrees.
template <>
struct FieldCodec<Quat> {
    /// The value as JSON.
    static Json Write(const Quat& q, WriteContext&) { return Json::array({q.x, q.y, q.z, q.w}); }
    /// Reads `j` into `q`, unchanged on error; false with the error in `ctx`.
    static bool Read(Quat& q, const Json& j, ReadContext& ctx);
};

/// Colours are written as [r, g, b, a]; three numbers read with alpha 1.
template <>
struct FieldCodec<Color> {
    /// The value as JSON.
    static Json Write(const Color& c, WriteContext&) { return Json::array({c.r, c.g, c.b, c.a}); }
    /// Reads `j` into `c`, unchanged on error; false with the error in `ctx`.
    static bool Read(Color& c, const Json& j, ReadContext& ctx);
};

/// Lists as JSON arrays; a bad item fails the whole list and leaves the field as it was.
template <class T>
struct FieldCodec<std::vector<T>> {
    /// The value as JSON.
    static Json Write(const std::vector<T>& v, WriteContext& ctx) {
        Json a = Json::array();
        for (const T& item : v) a.push_back(FieldCodec<T>::Write(item, ctx));
        return a;
    }
    /// Reads `j` into `v`, unchanged on error; false with the error in `ctx`.
    static bool Read(std::vector<T>& v, const Json& j, ReadContext& ctx) {
        if (!j.is_array()) return ctx.Fail("expected a list, got " + JsonTypeName(j));
        std::vector<T> items(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            // Appended rather than "[" + ...: g++ 12 warns (-Wrestrict) on that form at -O3.
            std::string index = "[";
            index += std::to_string(i);
            index += ']';
            ReadScope scope(ctx, std::move(index));
            if (!FieldCodec<T>::Read(items[i], j[i], ctx)) return false;
        }
        v = std::move(items);
        return true;
    }
};

/// Object references as the object's file id, null for none; a missing object is an error.
template <>
struct FieldCodec<Ref<SceneObject>> {
    /// The value as JSON.
    static Json Write(const Ref<SceneObject>& r, WriteContext& ctx) {
        return detail::WriteObjectRef(r.Get(), ctx);
    }
    /// Reads `j` into `r`, unchanged on error; false with the error in `ctx`.
    static bool Read(Ref<SceneObject>& r, const Json& j, ReadContext& ctx);
};

/// Component references as {"object": id, "component": "Type"} or a plain id; the first
/// component of that type on the object that is a C.
template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<!std::is_same_v<C, SceneObject>>> {
    /// The value as JSON.
    static Json Write(const Ref<C>& r, WriteContext& ctx) {
        return detail::WriteComponentRef(r.Get(), ctx);
    }
    /// Reads `j` into `r`, unchanged on error; false with the error in `ctx`.
    static bool Read(Ref<C>& r, const Json& j, ReadContext& ctx) {
        Component* component = nullptr;
        if (!detail::ReadComponentRef(
                j, ctx,
                [](Component& c) {
                    // A reference to any component matches every one (and a cast to the base
                    // would be a null test of a reference).
                    if constexpr (std::is_same_v<C, Component>) {
                        return true;
                    } else {
                        return dynamic_cast<C*>(&c) != nullptr;
                    }
                },
                component))
            return false;
        r = Ref<C>(component ? dynamic_cast<C*>(component) : nullptr);
        return true;
    }
};

/// Reads a JSON object member by member through a field list; unknown members are errors and
/// missing ones keep their current value.
template <class Owner>
bool ReadFields(Owner& owner, const std::vector<const FieldInfo<Owner>*>& fields, const Json& j,
                ReadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("expected an object, got " + JsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo<Owner>* field = nullptr;
        for (const FieldInfo<Owner>* f : fields)
            if (f->name == it.key()) field = f;
        if (!field) {
            ReadScope scope(ctx, it.key());
            return ctx.Fail("unknown field");
        }
        ReadScope scope(ctx, it.key());
        if (!field->read(owner, it.value(), ctx)) return false;
    }
    return true;
}

/// Any other class type is a plain record registered with Registry::Record.
template <class R>
struct FieldCodec<R,
                  std::enable_if_t<std::is_class_v<R> && !IsRef<R>::value && !IsVector<R>::value>> {
    /// The value as JSON.
    static Json Write(const R& r, WriteContext& ctx) {
        Json o = Json::object();
        for (const FieldInfo<R>& f : RecordInfo<R>::Fields()) o[f.name] = f.write(r, ctx);
        return o;
    }
    /// Reads `j` into `r` through its fields; false with the error in `ctx`, members
    /// read before the error keeping their new values.
    static bool Read(R& r, const Json& j, ReadContext& ctx) {
        std::vector<const FieldInfo<R>*> fields;
        for (const FieldInfo<R>& f : RecordInfo<R>::Fields()) fields.push_back(&f);
        // Read into a copy so that a failed read leaves the record as it was.
        R copy = r;
        if (!ReadFields<R>(copy, fields, j, ctx)) return false;
        r = std::move(copy);
        return true;
    }
};

/// Finds the empty required references in a value: a Ref is checked by its own field's mark,
/// lists item by item, records through the marks of their own fields; other values hold none.
template <class T, class Enable = void>
struct RequiredRefs {
    static void Collect(const T&, bool, const std::string&, std::vector<std::string>&) {}
};
template <class T>
struct RequiredRefs<Ref<T>> {
    static void Collect(const Ref<T>& r, bool required, const std::string& path,
                        std::vector<std::string>& out) {
        if (required && !r) out.push_back(path);
    }
};
template <class T>
struct RequiredRefs<std::vector<T>> {
    static void Collect(const std::vector<T>& v, bool required, const std::string& path,
                        std::vector<std::string>& out) {
        for (std::size_t i = 0; i < v.size(); ++i)
            RequiredRefs<T>::Collect(v[i], required, path + "[" + std::to_string(i) + "]", out);
    }
};
template <class R>
struct RequiredRefs<
    R, std::enable_if_t<std::is_class_v<R> && !IsRef<R>::value && !IsVector<R>::value>> {
    static void Collect(const R& r, bool, const std::string& path, std::vector<std::string>& out) {
        for (const FieldInfo<R>& f : RecordInfo<R>::Fields())
            f.emptyRequired(r, f.required, path + "." + f.name, out);
    }
};

/// Whether copying a T is a plain assignment.
template <class T>
inline constexpr bool kPlainCopy =
    std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> || std::is_same_v<T, Vec4> ||
    std::is_same_v<T, Quat> || std::is_same_v<T, Color>;

/// Copies a T the way writing and reading it back would, without the JSON: references are
/// mapped through the context, records field by field, anything else by assignment.
template <class T, class Enable = void>
struct FieldCopy {
    /// Copies `src` into `dst`.
    static void Copy(T& dst, const T& src, CopyContext& ctx) {
        if constexpr (std::is_class_v<T> && !kPlainCopy<T>) {
            // A registered record copies its registered fields, as its JSON would carry them.
            const auto& fields = RecordInfo<T>::Fields();
            if (!fields.empty()) {
                for (const FieldInfo<T>& f : fields) f.copy(dst, src, ctx);
                return;
            }
        }
        dst = src;
    }
};

/// Lists copy item by item unless their items are plain values.
template <class T>
struct FieldCopy<std::vector<T>> {
    /// Copies `src` into `dst`.
    static void Copy(std::vector<T>& dst, const std::vector<T>& src, CopyContext& ctx) {
        if constexpr (kPlainCopy<T>) {
            dst = src;
        } else {
            dst.resize(src.size());
            for (std::size_t i = 0; i < src.size(); ++i) FieldCopy<T>::Copy(dst[i], src[i], ctx);
        }
    }
};

/// Object references point into the copy (or where the context says).
template <>
struct FieldCopy<Ref<SceneObject>> {
    /// Copies `src` into `dst`.
    static void Copy(Ref<SceneObject>& dst, const Ref<SceneObject>& src, CopyContext& ctx);
};

/// Component references point into the copy (or where the context says).
template <class C>
struct FieldCopy<Ref<C>, std::enable_if_t<!std::is_same_v<C, SceneObject>>> {
    /// Copies `src` into `dst`.
    static void Copy(Ref<C>& dst, const Ref<C>& src, CopyContext& ctx) {
        const C* original = src.Get();
        Component* mapped = original && ctx.component ? ctx.component(*original) : nullptr;
        dst = Ref<C>(mapped ? dynamic_cast<C*>(mapped) : nullptr);
    }
};

/// Makes the field description of `member` of an owner type.
template <class Owner, class M, class Cls>
FieldInfo<Owner> MakeField(std::string name, M Cls::*member) {
    FieldInfo<Owner> field;
    field.name = std::move(name);
    field.write = [member](const Owner& o, WriteContext& ctx) {
        return FieldCodec<M>::Write(static_cast<const Cls&>(o).*member, ctx);
    };
    field.read = [member](Owner& o, const Json& j, ReadContext& ctx) {
        return FieldCodec<M>::Read(static_cast<Cls&>(o).*member, j, ctx);
    };
    if constexpr (IsVector<M>::value) {
        field.append = [member](Owner& o, const Json& j, ReadContext& ctx) {
            typename M::value_type item{};
            if (!FieldCodec<typename M::value_type>::Read(item, j, ctx)) return false;
            (static_cast<Cls&>(o).*member).push_back(std::move(item));
            return true;
        };
    }
    field.emptyRequired = [member](const Owner& o, bool required, const std::string& path,
                                   std::vector<std::string>& out) {
        RequiredRefs<M>::Collect(static_cast<const Cls&>(o).*member, required, path, out);
    };
    field.copy = [member](Owner& dst, const Owner& src, CopyContext& ctx) {
        FieldCopy<M>::Copy(static_cast<Cls&>(dst).*member, static_cast<const Cls&>(src).*member,
                           ctx);
    };
    return field;
}

}  // namespace engine
