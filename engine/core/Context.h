#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace engine {

/// Engine-wide state (the clock, the random sequence, input, audio, physics tables, pools, the
/// store, prefabs, the log's sinks, and the game's class-wide objects) lives in a context, never
/// in statics: each `Engine` makes a fresh one and drops it with itself, so two engines made one
/// after the other start from the same state and no test resets anything by hand.
///
/// Contexts nest: making one makes it current until it is destroyed, when the one around it is
/// current again. Outside every engine (tools, loaders, the program before its engine starts) a
/// process context stands in. A test that needs fresh state without an engine makes a Context.
class Context {
public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    /// The innermost living context.
    static Context& Current();

    /// The context around this one, or null for the process context.
    Context* Outer() const { return mOuter; }

    /// This context's T, made on first use: with `T(Context&)` when T has it (to start from the
    /// outer context's value), else `T()`. Destroyed with the context, last made first.
    template <class T>
    T& Get();

    /// This context's T if it was made, else null.
    template <class T>
    T* Find() const;

private:
    struct Slot {
        void* object = nullptr;
        void (*destroy)(void*) = nullptr;
    };
    struct ProcessTag {};
    explicit Context(ProcessTag);
    static std::size_t NextIndex();
    template <class T>
    static std::size_t IndexOf() {
        static const std::size_t index = NextIndex();
        return index;
    }

    std::vector<Slot> mSlots;
    std::vector<std::size_t> mMadeOrder;
    Context* mOuter = nullptr;
};

template <class T>
T& Context::Get() {
    const std::size_t index = IndexOf<T>();
    if (index < mSlots.size() && mSlots[index].object)
        return *static_cast<T*>(mSlots[index].object);
    T* made = nullptr;
    if constexpr (std::is_constructible_v<T, Context&>)
        made = new T(*this);
    else
        made = new T();
    if (index >= mSlots.size()) mSlots.resize(index + 1);
    mSlots[index] = Slot{made, [](void* p) { delete static_cast<T*>(p); }};
    mMadeOrder.push_back(index);
    return *made;
}

template <class T>
T* Context::Find() const {
    const std::size_t index = IndexOf<T>();
    return index < mSlots.size() ? static_cast<T*>(mSlots[index].object) : nullptr;
}

/// The current context's T (see Context::Get).
template <class T>
T& ContextState() {
    return Context::Current().Get<T>();
}

}  // namespace engine
