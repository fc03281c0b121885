#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FieldCodec.h"
#include "engine/core/Result.h"

namespace engine {

class Animator;
struct BehaviourDef;

/// What a state behaviour and the playback queries learn of a state.
struct AnimatorStateInfo {
    /// Index of the layer.
    int layer = 0;
    /// The state's name; valid while the animator keeps its controller. Empty when the layer
    /// has no state (no controller, bad layer).
    std::string_view name;
    /// Seconds played in the state over its length: the integer part counts finished passes.
    float normalizedTime = 0;
    /// Seconds of one pass at speed 1.
    float length = 0;
    /// Whether the state loops.
    bool loop = false;
    /// Whether the state is called `n`.
    bool IsName(std::string_view n) const { return name == n; }
};

/// Code attached to a state of a controller. Each animator using the controller gets its own
/// instances, made by registered type name when the animator takes the controller, and kept
/// until it drops it.
class StateBehaviour {
public:
    /// Destroyed when its animator drops the controller.
    virtual ~StateBehaviour() = default;
    /// Once, right after the instance is made and its fields are read from the controller.
    virtual void OnCreate(Animator& /*animator*/) {}
    /// The animator entered the state carrying this behaviour.
    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/) {}
    /// The animator left the state (or was disabled while in it).
    virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/) {}
};

/// A serialised field of a state-behaviour type.
using BehaviourField = FieldInfo<StateBehaviour>;

/// A registered state-behaviour type: its name, a factory and its fields.
struct StateBehaviourType {
    /// The type name controller files use.
    std::string name;
    /// Makes an instance with every field at its default.
    std::function<std::unique_ptr<StateBehaviour>()> create;
    /// The fields, in registration order.
    std::vector<BehaviourField> fields;
};

template <class B>
class StateBehaviourBuilder;

/// The registry of state-behaviour types (apart from the component registry: behaviours live
/// in controllers, not on scene objects).
class StateBehaviours {
public:
    /// Registers a type under its name (once, from its own .cpp):
    /// `static const bool r = StateBehaviours::Register<T>("T").Field("x", &T::x);`
    template <class B>
    static StateBehaviourBuilder<B> Register(std::string name);
    /// The type of that name, or null.
    static const StateBehaviourType* Find(std::string_view name);
    /// A new instance with the fields of `def` read in; fails with a message naming `where`
    /// and the field when the type is unknown or a field is wrong.
    static Result<std::unique_ptr<StateBehaviour>> Create(const BehaviourDef& def,
                                                          const std::string& where);

private:
    static StateBehaviourType& Add(std::string name);
};

/// Describes a behaviour type's fields; converts to true for a static initialiser.
template <class B>
class StateBehaviourBuilder {
public:
    /// Adds to `type`, which the registry owns.
    explicit StateBehaviourBuilder(StateBehaviourType& type) : mType(&type) {}
    /// A field read from the controller's "fields" object; its default is its value in a fresh B.
    template <class M, class Cls>
    StateBehaviourBuilder& Field(std::string name, M Cls::*member) {
        static_assert(std::is_base_of_v<Cls, B>);
        mType->fields.push_back(MakeField<StateBehaviour>(std::move(name), member));
        return *this;
    }
    /// Always true, so that the registration can initialise a static.
    operator bool() const { return true; }

private:
    StateBehaviourType* mType;
};

template <class B>
StateBehaviourBuilder<B> StateBehaviours::Register(std::string name) {
    static_assert(std::is_base_of_v<StateBehaviour, B>);
    StateBehaviourType& type = Add(std::move(name));
    type.create = [] { return std::unique_ptr<StateBehaviour>(std::make_unique<B>()); };
    return StateBehaviourBuilder<B>(type);
}

}  // namespace engine
