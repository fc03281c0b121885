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
    Resume(mEntries.size() - 1);
    return id;
}

RoutineScheduler::Entry* RoutineScheduler::Find(RoutineId id) {
    // Ids are handed out in increasing order and entries are only appended or dropped in
    // place, so the list stays sorted by id.
    auto it = std::lower_bound(mEntries.begin(), mEntries.end(), id,
                               [](const Entry& e, RoutineId key) { return e.id < key; });
    return it != mEntries.end() && it->id == id ? &*it : nullptr;
}

const RoutineScheduler::Entry* RoutineScheduler::Find(RoutineId id) const {
    return const_cast<RoutineScheduler*>(this)->Find(id);
}

void RoutineScheduler::Resume(std::size_t index) {
    const RoutineId id = mEntries[index].id;
    Routine::Handle h = mEntries[index].handle;
    mEntries[index].running = true;
    h.promise().wait = WaitKind::None;
    h.resume();
    // Routines it started were appended, which may move the list but not its place in it.
    Entry* e = index < mEntries.size() && mEntries[index].id == id ? &mEntries[index] : Find(id);
    if (!e) return;
    e->running = false;
    if (h.done() || e->stopped) Destroy(*e);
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
    for (std::size_t i = 0; i < n; ++i) {
        Entry& e = mEntries[i];
        if (!e.handle || e.running || e.stopped) continue;
        const Routine::promise_type& p = e.handle.promise();
        bool ready = false;
        if (phase == WaitKind::PhysicsStep) {
            ready = p.wait == WaitKind::PhysicsStep && step > p.stamp;
        } else if (frame > p.stamp) {
            ready = p.wait == WaitKind::NextFrame ||
                    (p.wait == WaitKind::Seconds && now >= p.wakeTime) ||
                    (p.wait == WaitKind::Until && p.condition && p.condition());
        }
        if (ready) Resume(i);
    }
}

void RoutineScheduler::Stop(RoutineId id) {
    Entry* e = Find(id);
    if (!e || !e->handle) return;
    if (e->running)
        e->stopped = true;  // destroyed once it suspends
    else
        Destroy(*e);
}

void RoutineScheduler::StopAll(const Component& owner) {
    // Compared by handle: an owner's handle is unique while it lives, and resolving every
    // entry's reference is what made deactivating pooled objects cost the most.
    const Handle handle = owner.GetHandle();
    for (Entry& e : mEntries) {
        if (!e.handle || e.owner.GetHandle() != handle) continue;
        if (e.running)
            e.stopped = true;
        else
            Destroy(e);
    }
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
    const Entry* e = Find(id);
    return e && e->handle && !e->stopped;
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
