/*
 * Keeps the descriptions of component types, indexed both by registered name and by C++ type, and
 * answers questions about their fields, operations, ancestry and set-up order. Registrations enter
 * through Add, which owns each entry for the rest of the program. A base is stored only as a type
 * id and looked up again on each walk, so a derived type may register before its base. One version
 * counter ties it together: registrations and a new start-order table raise it, and lists kept
 * inside a TypeInfo are rebuilt when their recorded version differs.
 */
#include "engine/core/Registry.h"

#include <algorithm>
#include <map>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
struct Tables {
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::map<std::string, TypeInfo*, std::less<>> byName;
    std::unordered_map<std::type_index, TypeInfo*> byId;
};
// Built on first use, so registrations made by static initialisers in other .cpp files find the
// tables ready whatever order those files initialise in.
Tables& GetTables() {
    static Tables tables;
    return tables;
}

std::vector<std::string>& Table() {
    static std::vector<std::string> table;
    return table;
}
}  // namespace

std::size_t TypeInfo::NewCastSlot() {
    static std::size_t next = 0;
    return next++;
}

// The answer is stored in the component's own type description under this type's slot, so the cast
// runs once per pair of types. An entry without a match function answers false and stores nothing.
bool TypeInfo::Matches(const Component& component) const {
    return mMatches && component.Type().Answer(mCastSlot, [&] { return mMatches(component); });
}

const TypeInfo* TypeInfo::Base() const {
    // typeid(void) marks a type that declared no base; a declared base that has no entry also
    // gives null, and CheckTypes tells the two apart.
    if (mBaseId == std::type_index(typeid(void))) return nullptr;
    return Registry::Find(mBaseId);
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        if (t == &other) return true;
    return false;
}

std::vector<const ComponentField*> TypeInfo::Fields() const {
    std::vector<const ComponentField*> fields;
    // Recursion puts the root type's fields first. The pointers lead into each type's mFields and
    // go stale when a field is added there, which is why adding one raises the version.
    if (const TypeInfo* base = Base()) fields = base->Fields();
    for (const ComponentField& f : mFields) fields.push_back(&f);
    return fields;
}

int TypeInfo::StartOrder() const {
    if (mTableVersion != Version()) {
        // Listed types take their distance from "*", so that unlisted ones keep 0.
        const std::vector<std::string>& table = Table();
        // With the table {"A", "*", "B"}, A gets 0 - 1 = -1 and B gets 2 - 1 = 1. Without "*",
        // star is the end: {"A", "B"} gives -2 and -1, so both still come before the types at 0.
        const auto star = std::find(table.begin(), table.end(), "*");
        const auto own = std::find(table.begin(), table.end(), mName);
        mInTable = own != table.end();
        mTableOrder =
            static_cast<int>(own - table.begin()) - static_cast<int>(star - table.begin());
        mTableVersion = Version();
    }
    return mInTable ? mTableOrder : mStartOrder;
}

std::uint64_t& TypeInfo::Version() {
    // Starts at 1 while the versions kept in a TypeInfo start at 0, so the first request always
    // builds its value.
    static std::uint64_t version = 1;
    return version;
}

// The returned reference stays valid, but its contents are replaced by the first call after a
// version change; don't hold an iterator into it across registrations.
const std::vector<const ComponentField*>& TypeInfo::AllFields() const {
    if (mAllFieldsVersion != Version()) {
        mAllFields = Fields();
        mAllFieldsVersion = Version();
    }
    return mAllFields;
}

// The walk goes from the type up to its root, so a derived field hides a base field of the same
// name.
const ComponentField* TypeInfo::FindField(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const ComponentField& f : t->mFields)
            if (f.name == name) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view name, std::type_index argType) const {
    // The value type must match exactly: an operation taking float is not found for int. Overloads
    // in one type are told apart by argType, and the nearest type wins.
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const OperationInfo& op : t->mOperations)
            if (op.name == name && op.argType == argType) return &op;
    return nullptr;
}

bool TypeInfo::HasOperation(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const OperationInfo& op : t->mOperations)
            if (op.name == name) return true;
    return false;
}

std::vector<std::string> TypeInfo::OperationNames() const {
    std::vector<std::string> names;
    // A name overloaded by value type, or declared again in a base, is listed once, at its first
    // place.
    for (const TypeInfo* t = this; t; t = t->Base())
        for (const OperationInfo& op : t->mOperations)
            if (std::find(names.begin(), names.end(), op.name) == names.end())
                names.push_back(op.name);
    return names;
}

Json TypeInfo::Defaults() const {
    Json out = Json::object();
    std::unique_ptr<Component> fresh = Create();
    if (!fresh) return out;
    WriteContext ctx;
    // The fresh component is in no scene, so object references are written as null instead of an
    // id.
    ctx.objectId = [](const SceneObject&) { return Json(); };
    // Base fields are written first, so on a shared name the derived value stays, in agreement
    // with FindField.
    for (const ComponentField* f : Fields()) out[f->name] = f->write(*fresh, ctx);
    return out;
}

TypeInfo& Registry::Add(std::string name, std::type_index id) {
    Tables& t = GetTables();
    if (auto it = t.byId.find(id); it != t.byId.end()) {
        // Registered after an unnamed lookup made a placeholder: give it its real name.
        TypeInfo& info = *it->second;
        // The old key must go before the name changes, or the entry would remain findable under
        // both names. The entry itself stays in place because TypeOf keeps references to it.
        t.byName.erase(info.mName);
        info.mName = name;
        t.byName[name] = &info;
        return info;
    }
    if (t.byName.count(name)) Log::Error("component type \"" + name + "\" registered twice");
    ++TypeInfo::Version();
    // Held by unique_ptr so that growing the vector moves only the pointers; both maps and callers
    // keep the raw address.
    t.types.push_back(std::make_unique<TypeInfo>(name, id));
    TypeInfo* info = t.types.back().get();
    t.byName[name] = info;
    t.byId[id] = info;
    return *info;
}

const TypeInfo* Registry::Find(std::string_view name) {
    const Tables& t = GetTables();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? nullptr : it->second;
}

const TypeInfo* Registry::Find(std::type_index id) {
    return FindMutable(id);
}

TypeInfo* Registry::FindMutable(std::type_index id) {
    Tables& t = GetTables();
    auto it = t.byId.find(id);
    return it == t.byId.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::All() {
    std::vector<const TypeInfo*> all;
    // Follows the map's key order, hence sorted by name. Placeholders are included, and callers
    // that want only registered types filter them out.
    for (const auto& [name, info] : GetTables().byName) all.push_back(info);
    return all;
}

bool Registry::SetStartOrder(std::string_view name, int order) {
    const TypeInfo* info = Find(name);
    if (!info) return false;
    // No version change is needed, since StartOrder reads this value directly; for a type listed
    // in the table, the table's place still wins.
    const_cast<TypeInfo*>(info)->SetStartOrder(order);
    return true;
}

bool Registry::SetStartOrderTable(std::vector<std::string> names) {
    Table() = std::move(names);
    // Makes each type work out its table place again when next asked.
    ++TypeInfo::Version();
    return true;
}

std::uint64_t Registry::Generation() {
    return TypeInfo::Version();
}

const std::vector<std::string>& Registry::StartOrderTable() {
    return Table();
}

std::vector<std::string> Registry::CheckTypes() {
    std::vector<std::string> errors;
    for (const std::string& name : Table()) {
        const TypeInfo* t = name == "*" ? nullptr : Find(name);
        if (name != "*" && (!t || t->IsPlaceholder()))
            errors.push_back("the start-order table names \"" + name +
                             "\", which is not a registered component type");
    }
    std::vector<const TypeInfo*> named;
    for (const TypeInfo* t : All())
        if (!t->IsPlaceholder()) named.push_back(t);
    for (const TypeInfo* t : named) {
        if (t->mBaseId != std::type_index(typeid(void))) {
            const TypeInfo* base = t->Base();
            if (!base || base->IsPlaceholder())
                errors.push_back("component type \"" + t->Name() +
                                 "\" declares a base that is not registered");
        }
        std::unique_ptr<engine::Component> sample = t->Create();
        if (!sample) continue;  // abstract: its creatable subclasses are checked
        // Compares real C++ inheritance with the declared chain. If Dog derives from Animal and
        // both are registered, the cast on a Dog sample succeeds; when IsA finds no path from Dog
        // to Animal, Dog is reported.
        for (const TypeInfo* other : named) {
            // The sample belongs to no object (it has no type of its own): the plain cast.
            if (other == t || !other->mMatches || !other->mMatches(*sample) || t->IsA(*other))
                continue;
            errors.push_back("component type \"" + t->Name() + "\" derives from \"" +
                             other->Name() + "\" but is registered without .Base<" + other->Name() +
                             ">() on its way there");
        }
    }
    return errors;
}

}  // namespace engine
