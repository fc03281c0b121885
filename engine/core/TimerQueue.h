#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class Component;
class SceneObject;

/// One timed call of a component's operation, or one timed destruction of an object.
struct TimedCall {
    Ref<Component> owner;  ///< whose operation is called; empty for a destruction
    std::string name;  ///< the operation
    double due = 0;  ///< game time
    double interval = 0;  ///< seconds between repeats; 0 repeats every frame
    bool repeating = false;
    bool destroyObject = false;  ///< a timed destruction of `target`, not an operation
    Ref<SceneObject> target;
};

/// The scene's timed calls: a heap keyed by due time, so that a frame pays for the calls it
/// runs, not for every call pending. Calls due at the same time run in the order they were
/// scheduled. Cancelled calls stay in the heap, marked, until they come up or the heap is
/// compacted. Each component counts its scheduled calls, so that the many components without
/// calls are cancelled (on every destruction) without a scan, and scheduling allocates nothing
/// beyond the heap's growth.
class TimerQueue {
public:
    /// Schedules a call; it runs after every call already scheduled for the same due time.
    void Push(TimedCall call);
    /// Takes the earliest call due at or before `now` into `out`; false when none is due.
    bool PopDue(double now, TimedCall& out);
    /// Cancels `owner`'s calls to `name` (all of them without a name); destructions stay.
    void Cancel(const Component& owner, std::optional<std::string_view> name);
    /// Whether `owner` has a call to `name` (any without a name) scheduled.
    bool Has(const Component& owner, std::optional<std::string_view> name) const;
    /// Calls and destructions scheduled and not cancelled.
    std::size_t Size() const { return mLive; }
    /// Forgets everything.
    void Clear();

private:
    struct Entry {
        TimedCall call;
        std::uint64_t order = 0;
        bool counted = false;  // counted in its owner's scheduled calls
        bool cancelled = false;
    };
    static bool Later(const Entry& a, const Entry& b);
    bool HasAny(const Component& owner) const;
    void Forget(Entry& e);
    void CompactIfSparse();
    void DropCancelled();
    static constexpr std::size_t kMinimumRoom = 64;

    std::vector<Entry> mHeap;
    std::uint64_t mNextOrder = 0;
    std::size_t mLive = 0;
};

}  // namespace engine
