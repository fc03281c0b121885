/*
 * Keeps one process-wide table of state-behaviour types and builds instances from controller data.
 * Registration goes through Add, which hands back an entry to be filled with a factory and fields.
 * Create later finds that entry by name, calls the factory and passes each JSON value to the
 * reader of the same name; the first failure discards the partly filled instance.
 */
#include "engine/animation/StateBehaviour.h"

#include <map>

#include "engine/animation/AnimatorController.h"

namespace engine {

namespace {
// Built on the first call, so static initialisers in other .cpp files can register whatever order
// they run in. std::less<> lets Find search by string_view without making a string.
std::map<std::string, std::unique_ptr<StateBehaviourType>, std::less<>>& Types() {
    static std::map<std::string, std::unique_ptr<StateBehaviourType>, std::less<>> types;
    return types;
}
}  // namespace

StateBehaviourType& StateBehaviours::Add(std::string name) {
    auto& slot = Types()[name];
    // A second registration under the same name replaces the first (tests re-register).
    slot = std::make_unique<StateBehaviourType>();
    slot->name = std::move(name);
    return *slot;
}

const StateBehaviourType* StateBehaviours::Find(std::string_view name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : it->second.get();
}

Result<std::unique_ptr<StateBehaviour>> StateBehaviours::Create(const BehaviourDef& def,
                                                                const std::string& where) {
    const StateBehaviourType* type = Find(def.type);
    if (!type || !type->create)
        return Result<std::unique_ptr<StateBehaviour>>::Failure(
            where + ": unknown state behaviour type \"" + def.type + "\"");
    std::unique_ptr<StateBehaviour> behaviour = type->create();
    if (!def.fields.is_object())
        return Result<std::unique_ptr<StateBehaviour>>::Failure(
            where + ": \"fields\" must be an object, got " + JsonTypeName(def.fields));
    ReadContext ctx;
    ctx.file = where;
    // Controllers are shared by many objects, so their behaviours cannot name scene objects.
    ctx.resolveObject = [](const Json&) -> SceneObject* { return nullptr; };
    // Walking the JSON keys rather than the type's fields turns a misspelt name into an error,
    // while a field the controller leaves out keeps the factory's default.
    for (const auto& [key, value] : def.fields.items()) {
        const BehaviourField* field = nullptr;
        for (const BehaviourField& f : type->fields)
            if (f.name == key) field = &f;
        if (!field)
            return Result<std::unique_ptr<StateBehaviour>>::Failure(
                where + ": state behaviour \"" + def.type + "\" has no field \"" + key + "\"");
        ReadScope scope(ctx, key);
        if (!field->read(*behaviour, value, ctx))
            return Result<std::unique_ptr<StateBehaviour>>::Failure(ctx.Error());
    }
    return Result<std::unique_ptr<StateBehaviour>>(std::move(behaviour));
}

}  // namespace engine
