#pragma once

#include <any>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace engine {

/// An optional value passed with a message, a button press or an operation call.
class Arg {
public:
    /// No value.
    Arg() = default;
    /// Holds a copy of `value`; a double is kept as a float.
    template <class T, class D = std::decay_t<T>,
              class = std::enable_if_t<!std::is_same_v<D, Arg> && !std::is_same_v<D, const char*>>>
    Arg(T&& value) : mType(typeid(Stored<D>)), mValue(Stored<D>(std::forward<T>(value))) {}
    /// Holds the text as a std::string.
    Arg(const char* text) : mType(typeid(std::string)), mValue(std::string(text)) {}

    /// Whether a value was given.
    bool HasValue() const { return mValue.has_value(); }
    /// typeid(void) when there is no value.
    std::type_index Type() const { return mType; }
    /// The value when it is of type T, else null.
    template <class T>
    const T* As() const {
        return std::any_cast<T>(&mValue);
    }

private:
    // A double literal is a float argument: the game's values are floats.
    template <class D>
    using Stored = std::conditional_t<std::is_same_v<D, double>, float, D>;

    std::type_index mType = typeid(void);
    std::any mValue;
};

}  // namespace engine
