#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class Component;
class SceneObject;

/// Generational id of a scene object or component; never reused for another target.
struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  ///< 0 means "no target"
    friend bool operator==(const Handle&, const Handle&) = default;
};

/// The table that checked references resolve through. Slots are reused with a new generation,
/// so a handle to a destroyed target never resolves again.
class HandleTable {
public:
    static Handle Allocate(void* target);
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
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : mHandle(target ? HandleOf(target) : Handle{}) {}
    Ref(T& target) : mHandle(HandleOf(&target)) {}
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
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    Handle GetHandle() const { return mHandle; }
    void Reset() { mHandle = {}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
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
