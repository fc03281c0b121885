#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Arg.h"
#include "engine/core/Assert.h"
#include "engine/core/FieldCodec.h"

namespace engine {

class Component;

/// An operation of a component type callable by name, with no value or one value of `argType`.
struct OperationInfo {
    /// The name messages and scene events call it by.
    std::string name;
    std::type_index argType = typeid(void);  ///< typeid(void) when it takes no value
    /// Calls the operation on a component of the type with the value given.
    std::function<void(Component&, const Arg&)> call;
};

/// A serialised field of a component type.
using ComponentField = FieldInfo<Component>;

/// What the engine knows of a component type: its name, fields, operations and set-up order.
class TypeInfo {
public:
    /// An entry for `name` and C++ type `id`; made by the registry.
    TypeInfo(std::string name, std::type_index id)
        : mName(std::move(name)), mId(id), mCastSlot(NewCastSlot()) {}

    /// The registered name, as scene files write it.
    const std::string& Name() const { return mName; }
    /// The C++ type.
    std::type_index Id() const { return mId; }
    /// The registered base type, or null.
    const TypeInfo* Base() const;
    /// Whether this type is `other` or derives from it, by the registered bases.
    bool IsA(const TypeInfo& other) const;
    /// Whether a component is of this C++ type or derives from it (what GetComponent<T> finds).
    /// Registry::CheckTypes makes this and IsA agree for registered types.
    /// The answer for the component's type is learned once and kept: a component's C++ type is
    /// always the one its type description was made for.
    bool Matches(const Component& component) const;
    /// Whether the entry was made by a lookup of a type never registered by name.
    bool IsPlaceholder() const { return mPlaceholder; }
    /// A fresh component with every field at its default; null for abstract types.
    std::unique_ptr<Component> Create() const { return mCreate ? mCreate() : nullptr; }
    /// Whether Create makes components (false for abstract types).
    bool IsCreatable() const { return static_cast<bool>(mCreate); }

    /// The fields in declaration order, the base type's first.
    std::vector<const ComponentField*> Fields() const;
    /// The same list, kept between calls (copies read it for every component).
    const std::vector<const ComponentField*>& AllFields() const;
    /// The field of that name, looking through the base types too; null when there is none.
    const ComponentField* FindField(std::string_view name) const;
    /// The operation of that name taking a value of `argType` (typeid(void): no value), looking
    /// through the base types too; null when there is none.
    const OperationInfo* FindOperation(std::string_view name, std::type_index argType) const;
    /// Whether any operation of that name exists, whatever value it takes.
    bool HasOperation(std::string_view name) const;
    /// The names of the operations, own ones first.
    std::vector<std::string> OperationNames() const;
    /// First-frame set-up runs in ascending order of this value, then in scene order: the
    /// type's place in the start-order table (Registry::SetStartOrderTable) when it is listed,
    /// else the order set on the type (0 by default).
    int StartOrder() const;
    /// Sets the first-frame order of this type.
    void SetStartOrder(int order) { mStartOrder = order; }
    /// The field values of a fresh component.
    Json Defaults() const;

    /// One question about this type's components ("is it a T?"), asked of a component through
    /// `ask` the first time and answered from memory after. Each asked type takes a slot of its
    /// own (NewCastSlot).
    template <class Ask>
    bool Answer(std::size_t slot, Ask&& ask) const {
        if (slot >= mCastAnswers.size()) mCastAnswers.resize(slot + 1, kUnknown);
        if (mCastAnswers[slot] != kUnknown) return mCastAnswers[slot] == kYes;
        // Indexed again after asking: the question may ask others of this type, which can
        // grow the answers and move them.
        const bool yes = ask();
        mCastAnswers[slot] = yes ? kYes : kNo;
        return yes;
    }
    /// A fresh slot for Answer.
    static std::size_t NewCastSlot();

private:
    friend class Registry;
    template <class C>
    friend class TypeBuilder;

    std::string mName;
    std::type_index mId;
    std::type_index mBaseId = typeid(void);
    std::function<std::unique_ptr<Component>()> mCreate;
    bool (*mMatches)(const Component&) = nullptr;
    bool mPlaceholder = false;
    std::vector<ComponentField> mFields;
    std::vector<OperationInfo> mOperations;
    int mStartOrder = 0;
    mutable std::vector<const ComponentField*> mAllFields;
    mutable std::uint64_t mAllFieldsVersion = 0;
    mutable int mTableOrder = 0;
    mutable bool mInTable = false;
    mutable std::uint64_t mTableVersion = 0;
    std::size_t mCastSlot;  // this type's question to other types' components
    enum : std::uint8_t { kUnknown, kYes, kNo };
    mutable std::vector<std::uint8_t> mCastAnswers;
    // Counts registration changes, so that kept field lists are made again after one.
    static std::uint64_t& Version();
};

template <class C>
class TypeBuilder;
template <class R>
class RecordBuilder;

/// The one registry of component types, record types and enumerations.
class Registry {
public:
    /// Registers a component type under its name (once, from its own .cpp).
    template <class C>
    static TypeBuilder<C> Component(std::string name);
    /// Registers a plain record type whose fields scene files carry.
    template <class R>
    static RecordBuilder<R> Record(std::string name);
    /// Registers the names of an enumeration's values.
    template <class E>
    static bool Enum(std::vector<std::pair<std::string, E>> values) {
        EnumInfo<E>::Values() = std::move(values);
        return true;
    }

    /// The type of that name, or null.
    static const TypeInfo* Find(std::string_view name);
    /// The registered type of a C++ type, or null.
    static const TypeInfo* Find(std::type_index id);
    /// The type of C; types that were never registered get an entry named after the C++ type.
    template <class C>
    static const TypeInfo& TypeOf();
    /// Every registered type, sorted by name.
    static std::vector<const TypeInfo*> All();
    /// Sets the first-frame order of a registered type by name; false when there is none.
    static bool SetStartOrder(std::string_view name, int order);
    /// The program's one start-order table: the component types whose first-frame set-ups must
    /// come in an order, in that order, with "*" standing for every type not listed (which keep
    /// their own order, 0 by default, and scene order). Without "*" the listed types come
    /// before the unlisted ones. Names not registered are reported by CheckTypes.
    static bool SetStartOrderTable(std::vector<std::string> names);
    /// Changes with every registration, so that a check can tell whether to run again.
    static std::uint64_t Generation();
    /// The table set last.
    static const std::vector<std::string>& StartOrderTable();
    /// Registration errors: a registered type deriving from another registered type without
    /// declaring it through .Base<>() (so that lookups by type would disagree), or declaring a
    /// base that is not registered, or a start-order table naming a type that is not
    /// registered. One line each; empty when all is well. The engine logs
    /// them as errors when it starts.
    static std::vector<std::string> CheckTypes();

private:
    template <class C>
    friend class TypeBuilder;
    static TypeInfo& Add(std::string name, std::type_index id);
    static TypeInfo* FindMutable(std::type_index id);
};

/// Describes a component type step by step; converts to true so that a registration can sit in
/// a static initialiser: `static const bool registered = Registry::Component<T>("T").Field(...);`
template <class C>
class TypeBuilder {
public:
    /// Adds to `info`, which the registry owns.
    explicit TypeBuilder(TypeInfo& info) : mInfo(&info) {}

    /// A serialised field, in declaration order, whose default is its value in a fresh C.
    template <class M, class Cls>
    TypeBuilder& Field(std::string name, M Cls::*member) {
        static_assert(std::is_base_of_v<Cls, C>);
        mInfo->mFields.push_back(MakeField<engine::Component>(std::move(name), member));
        ++TypeInfo::Version();
        return *this;
    }
    /// Marks the field just added as a required reference: a scene file that leaves it (or an
    /// entry of its list) empty reports it at load.
    TypeBuilder& Required() {
        ENGINE_ASSERT(!mInfo->mFields.empty(), "Required() follows a Field()");
        if (!mInfo->mFields.empty()) mInfo->mFields.back().required = true;
        return *this;
    }
    /// An operation taking no value.
    template <class Cls>
    TypeBuilder& Operation(std::string name, void (Cls::*fn)()) {
        static_assert(std::is_base_of_v<Cls, C>);
        mInfo->mOperations.push_back(
            {std::move(name), typeid(void),
             [fn](engine::Component& c, const Arg&) { (static_cast<Cls&>(c).*fn)(); }});
        return *this;
    }
    /// An operation taking one value; it receives messages whose value is of exactly that type.
    template <class Cls, class A>
    TypeBuilder& Operation(std::string name, void (Cls::*fn)(A)) {
        static_assert(std::is_base_of_v<Cls, C>);
        using V = std::decay_t<A>;
        mInfo->mOperations.push_back(
            {std::move(name), typeid(V), [fn](engine::Component& c, const Arg& arg) {
                 const V* value = arg.As<V>();
                 ENGINE_ASSERT(value, "operation value type");
                 if (value) (static_cast<Cls&>(c).*fn)(*value);
             }});
        return *this;
    }
    /// Declares the registered base type, whose fields and operations C inherits.
    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, C>);
        mInfo->mBaseId = typeid(B);
        ++TypeInfo::Version();
        return *this;
    }
    /// First-frame set-up order (ascending; default 0).
    TypeBuilder& StartOrder(int order) {
        mInfo->mStartOrder = order;
        return *this;
    }
    /// Always true, so that the registration can initialise a static.
    operator bool() const { return true; }

private:
    TypeInfo* mInfo;
};

/// Describes a plain record type's fields.
template <class R>
class RecordBuilder {
public:
    /// A serialised field of the record, in declaration order.
    template <class M>
    RecordBuilder& Field(std::string name, M R::*member) {
        RecordInfo<R>::Fields().push_back(MakeField<R>(std::move(name), member));
        return *this;
    }
    /// Marks the field just added as a required reference (see TypeBuilder::Required).
    RecordBuilder& Required() {
        ENGINE_ASSERT(!RecordInfo<R>::Fields().empty(), "Required() follows a Field()");
        if (!RecordInfo<R>::Fields().empty()) RecordInfo<R>::Fields().back().required = true;
        return *this;
    }
    /// Always true, so that the registration can initialise a static.
    operator bool() const { return true; }
};

namespace detail {
template <class C>
bool MatchesType(const engine::Component& c) {
    if constexpr (std::is_same_v<C, engine::Component>) {
        return true;
    } else {
        return dynamic_cast<const C*>(&c) != nullptr;
    }
}
}  // namespace detail

template <class C>
TypeBuilder<C> Registry::Component(std::string name) {
    TypeInfo& info = Add(std::move(name), typeid(C));
    info.mMatches = &detail::MatchesType<C>;
    info.mPlaceholder = false;
    if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>) {
        info.mCreate = [] { return std::unique_ptr<engine::Component>(std::make_unique<C>()); };
    }
    return TypeBuilder<C>(info);
}

template <class R>
RecordBuilder<R> Registry::Record(std::string name) {
    RecordInfo<R>::Name() = std::move(name);
    RecordInfo<R>::Fields().clear();
    return RecordBuilder<R>();
}

template <class C>
const TypeInfo& Registry::TypeOf() {
    // Type descriptions never move or go away (a placeholder is named in place when its type
    // registers), so one hashed lookup per type serves every later frame's component lookups.
    static const TypeInfo& cached = []() -> const TypeInfo& {
        if (const TypeInfo* info = Find(typeid(C))) return *info;
        TypeInfo& info = Add(typeid(C).name(), typeid(C));
        info.mMatches = &detail::MatchesType<C>;
        info.mPlaceholder = true;
        if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>) {
            info.mCreate = [] { return std::unique_ptr<engine::Component>(std::make_unique<C>()); };
        }
        return info;
    }();
    return cached;
}

}  // namespace engine
