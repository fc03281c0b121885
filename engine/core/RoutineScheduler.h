#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class Component;

/// The scene's running routines: starts them, resumes the ones whose wait is over in each
/// phase, and ends them with their component. A routine may start or stop others (its own
/// included) while it runs.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    /// Destroys every routine still kept.
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Keeps a routine of `owner` and runs it up to its first wait; returns its id.
    RoutineId Start(Component& owner, Routine::Handle handle);
    /// PhysicsStep: resumes routines waiting for a step; any other kind: those waiting for a
    /// frame, seconds (due by `now`) or a condition, begun before `frame`.
    void ResumeDue(WaitKind phase, double now, std::uint64_t frame, std::uint64_t step);
    /// Ends one routine; a running one ends when it next waits. Unknown ids are ignored.
    void Stop(RoutineId id);
    /// Ends every routine of `owner`.
    void StopAll(const Component& owner);
    /// Whether the routine is kept and not stopped.
    bool IsRunning(RoutineId id) const;
    /// Routines currently kept (running or waiting).
    std::size_t Count() const;
    /// Drops the entries of routines that ended.
    void Compact();
    /// Destroys every routine at once (scene teardown).
    void Clear();

private:
    struct Entry {
        RoutineId id = 0;
        Ref<Component> owner;
        Routine::Handle handle;
        bool running = false;
        bool stopped = false;
    };
    /// Runs the routine at `index` up to its next wait; ends it if it finished or was stopped.
    void Resume(std::size_t index);
    /// The entry of `id`, or null.
    Entry* Find(RoutineId id);
    const Entry* Find(RoutineId id) const;
    static void Destroy(Entry& entry);

    std::vector<Entry> mEntries;
    RoutineId mNextId = 1;
};

}  // namespace engine
