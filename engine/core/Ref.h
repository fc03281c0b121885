#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/core/Assert.h"

namespace engine {

class Component;
class SceneObject;

/// Generational id of a scene object or component; never reused for another target.
struct Handle {
    /// Slot in the handle table; 0 is never a target.
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  ///< 0 means "no target"
    friend bool operator==(const Handle&, const Handle&) = default;
};

/// The table that checked references resolve through. Slots are reused with a new generation,
/// so a handle to a destroyed target never resolves again.
class HandleTable {
public:
    /// A fresh handle that resolves to `target` until released.
    static Handle Allocate(void* target);
    /// Makes the handle resolve to nothing from now on; a stale or empty handle is ignored.
    static void Release(Handle handle);
    /// The target, or null once it was released.
    static void* Resolve(Handle handle);

private:
    struct Slot {
        void* target = nullptr;
        std::uint32_t generation = 1;
    };
    static std::vector<Slot>& Slots();
    static std::vector<std::uint32_t>& FreeSlots();
};

/// A checked reference to a scene object or a component; empty once its target is destroyed.
template <class T>
class Ref {
public:
    /// An empty reference.
    Ref() = default;
    /// An empty reference.
    Ref(std::nullptr_t) {}
    /// A reference to `target`; empty for null.
    Ref(T* target) : mHandle(target ? HandleOf(target) : Handle{}) {}
    /// A reference to `target`.
    Ref(T& target) : mHandle(HandleOf(&target)) {}
    /// A reference to the same target through a base type.
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) : mHandle(other.GetHandle()) {}

    /// The target, or null when empty.
    T* Get() const {
        // Checked here, not on the class: a component may hold a Ref to its own type.
        static_assert(
            std::disjunction_v<std::is_same<T, SceneObject>, std::is_base_of<Component, T>>,
            "Ref<T> refers to scene objects and components");
        void* p = HandleTable::Resolve(mHandle);
        if (!p) return nullptr;
        if constexpr (std::is_same_v<T, SceneObject>) {
            return static_cast<SceneObject*>(p);
        } else {
            return static_cast<T*>(static_cast<Component*>(p));
        }
    }
    /// The target; null when empty.
    T* operator->() const { return Get(); }
    /// The target; must not be empty.
    T& operator*() const {
        T* target = Get();
        ENGINE_ASSERT(target != nullptr, "dereferencing an empty Ref");
        return *target;
    }
    /// Whether the target is still alive.
    explicit operator bool() const { return Get() != nullptr; }
    /// The handle held, whether or not its target is alive.
    Handle GetHandle() const { return mHandle; }
    /// Empties the reference.
    void Reset() { mHandle = {}; }

    /// Same target; two empty references are equal, whatever they once held.
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    /// Whether the reference is empty.
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    template <class U>
    friend class Ref;
    static Handle HandleOf(T* target) { return target->GetHandle(); }

    Handle mHandle;
};

/// A reference of a base component type turned into one of a derived type; empty when the
/// target is not of that type.
template <class To, class From>
Ref<To> RefCast(const Ref<From>& from) {
    return Ref<To>(dynamic_cast<To*>(from.Get()));
}

}  // namespace engine
