/*
 * Keeps coroutine handles in one list and runs them: Start appends an entry, ResumeDue picks those
 * whose wait is over, and both hand over to Resume. Ending a routine frees its coroutine but
 * leaves its entry with an empty handle, so that indexes hold during a pass; Compact takes such
 * entries out later.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>

#include "engine/core/Component.h"

namespace engine {

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

RoutineId RoutineScheduler::Start(Component& owner, Routine::Handle handle) {
    Entry entry;
    entry.id = mNextId++;
    entry.owner = Ref<Component>(owner);
    entry.handle = handle;
    const RoutineId id = entry.id;
    mEntries.push_back(std::move(entry));
    Resume(mEntries.back());
    return id;
}

void RoutineScheduler::Resume(Entry& e) {
    const RoutineId id = e.id;
    Routine::Handle h = e.handle;
    e.running = true;
    // Reset before resuming, because the next co_await writes its own kind; a routine left at None
    // is never due.
    h.promise().wait = WaitKind::None;
    h.resume();
    // The routine may have started others (reallocating the list): look it up again.
    for (Entry& again : mEntries) {
        if (again.id != id) continue;
        again.running = false;
        // Destroying is allowed here because the coroutine is suspended, at a wait or at its end;
        // `stopped` means it was stopped while it ran.
        if (h.done() || again.stopped) Destroy(again);
        return;
    }
}

void RoutineScheduler::Destroy(Entry& e) {
    if (e.handle) e.handle.destroy();
    e.handle = {};
    e.stopped = true;
}

void RoutineScheduler::ResumeDue(WaitKind phase, double now, std::uint64_t frame,
                                 std::uint64_t step) {
    // Routines started during this pass wait for the next one.
    const std::size_t n = mEntries.size();
    // Walks by index because Resume may grow the list and move the entries.
    for (std::size_t i = 0; i < n; ++i) {
        Entry& e = mEntries[i];
        if (!e.handle || e.running || e.stopped) continue;
        const Routine::promise_type& p = e.handle.promise();
        bool ready = false;
        if (phase == WaitKind::PhysicsStep) {
            // A wait begun in step 7 has stamp 7, so step 8 is the first to end it.
            ready = p.wait == WaitKind::PhysicsStep && step > p.stamp;
        } else if (frame > p.stamp) {
            ready = p.wait == WaitKind::NextFrame ||
                    (p.wait == WaitKind::Seconds && now >= p.wakeTime) ||
                    (p.wait == WaitKind::Until && p.condition && p.condition());
        }
        if (ready) Resume(mEntries[i]);
    }
}

void RoutineScheduler::Stop(RoutineId id) {
    for (Entry& e : mEntries) {
        if (e.id != id || !e.handle) continue;
        if (e.running)
            e.stopped = true;  // destroyed once it suspends
        else
            Destroy(e);
        return;
    }
}

void RoutineScheduler::StopAll(const Component& owner) {
    for (Entry& e : mEntries) {
        if (!e.handle || e.owner.Get() != &owner) continue;
        if (e.running)
            e.stopped = true;
        else
            Destroy(e);
    }
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
    for (const Entry& e : mEntries)
        if (e.id == id) return e.handle && !e.stopped;
    return false;
}

std::size_t RoutineScheduler::Count() const {
    std::size_t n = 0;
    for (const Entry& e : mEntries)
        if (e.handle && !e.stopped) ++n;
    return n;
}

void RoutineScheduler::Compact() {
    // Moves later entries down, which would upset the index loop in ResumeDue if it ran inside a
    // pass.
    mEntries.erase(
        std::remove_if(mEntries.begin(), mEntries.end(), [](const Entry& e) { return !e.handle; }),
        mEntries.end());
}

void RoutineScheduler::Clear() {
    for (Entry& e : mEntries)
        if (e.handle) e.handle.destroy();
    mEntries.clear();
}

}  // namespace engine
