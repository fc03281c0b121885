#pragma once

#include <cstddef>
#include <utility>

#include "engine/core/Context.h"

namespace engine {

/// A class-wide value that lives in the current context: it reads and writes like the static
/// member it stands for (`SaveData::Instance->Level`, `HealthManager::CurrentHealth -= 5`), and
/// each engine starts with its own default-made T, kept until the engine ends. `Tag` tells two
/// values of the same type apart.
template <class T, class Tag>
class ContextValue {
public:
    /// The current context's value.
    T& Value() const { return ContextState<Box>().value; }

    operator T&() const { return Value(); }
    template <class U>
    ContextValue& operator=(U&& value) {
        Value() = std::forward<U>(value);
        return *this;
    }

    decltype(auto) operator->() const requires requires(T& v) { v.operator->(); }
    { return Value().operator->(); }
    decltype(auto) operator*() const requires requires(T& v) { *v; }
    { return *Value(); }
    explicit operator bool() const requires requires(T& v) { static_cast<bool>(v); }
    { return static_cast<bool>(Value()); }
    decltype(auto) get() const requires requires(T& v) { v.get(); }
    { return Value().get(); }
    void reset() const requires requires(T& v) { v.reset(); }
    { Value().reset(); }
    decltype(auto) Get() const requires requires(T& v) { v.Get(); }
    { return Value().Get(); }
    void Reset() const requires requires(T& v) { v.Reset(); }
    { Value().Reset(); }

    template <class U>
    T& operator+=(const U& u) const {
        return Value() += u;
    }
    template <class U>
    T& operator-=(const U& u) const {
        return Value() -= u;
    }
    template <class U>
    T& operator*=(const U& u) const {
        return Value() *= u;
    }

    friend bool operator==(const ContextValue& a, std::nullptr_t) requires requires(T& v) {
        v == nullptr;
    }
    { return a.Value() == nullptr; }

private:
    struct Box {
        T value{};
    };
};

}  // namespace engine
