#include "engine/core/TimerQueue.h"

#include <algorithm>

#include "engine/core/Component.h"

namespace engine {

bool TimerQueue::Later(const Entry& a, const Entry& b) {
    // std heaps keep the greatest on top: "greater" here is "earlier".
    return a.call.due != b.call.due ? a.call.due > b.call.due : a.order > b.order;
}

void TimerQueue::Push(TimedCall call) {
    Entry e;
    Component* owner = call.destroyObject ? nullptr : call.owner.Get();
    e.counted = owner != nullptr;
    if (owner) ++owner->mTimedCalls;
    e.call = std::move(call);
    e.order = ++mNextOrder;
    ++mLive;
    if (mHeap.size() == mHeap.capacity()) {
        // Full: the cancelled calls make room first, and the heap keeps twice its live calls'
        // room, so that calls coming and going in play stay off the allocator.
        if (mLive <= mHeap.size()) DropCancelled();
        mHeap.reserve(std::max(kMinimumRoom, 2 * mLive));
    }
    mHeap.push_back(std::move(e));
    std::push_heap(mHeap.begin(), mHeap.end(), &Later);
}

void TimerQueue::Forget(Entry& e) {
    if (e.cancelled) return;
    e.cancelled = true;
    --mLive;
    // A destroyed owner took its count with it.
    if (Component* owner = e.counted ? e.call.owner.Get() : nullptr; owner && owner->mTimedCalls)
        --owner->mTimedCalls;
}

bool TimerQueue::PopDue(double now, TimedCall& out) {
    while (!mHeap.empty()) {
        Entry& top = mHeap.front();
        if (!top.cancelled && top.call.due > now) return false;
        std::pop_heap(mHeap.begin(), mHeap.end(), &Later);
        Entry e = std::move(mHeap.back());
        mHeap.pop_back();
        if (e.cancelled) continue;
        Forget(e);
        out = std::move(e.call);
        return true;
    }
    return false;
}

bool TimerQueue::HasAny(const Component& owner) const {
    return owner.mTimedCalls > 0;
}

void TimerQueue::Cancel(const Component& owner, std::optional<std::string_view> name) {
    if (!HasAny(owner)) return;
    for (Entry& e : mHeap)
        if (!e.cancelled && e.counted && e.call.owner.Get() == &owner &&
            (!name || e.call.name == *name))
            Forget(e);
    CompactIfSparse();
}

bool TimerQueue::Has(const Component& owner, std::optional<std::string_view> name) const {
    if (!HasAny(owner)) return false;
    for (const Entry& e : mHeap)
        if (!e.cancelled && e.counted && e.call.owner.Get() == &owner &&
            (!name || e.call.name == *name))
            return true;
    return false;
}

void TimerQueue::CompactIfSparse() {
    // Cancelled entries wait for their turn; many of them are dropped at once.
    if (mHeap.size() < 64 || mLive * 2 > mHeap.size()) return;
    DropCancelled();
}

void TimerQueue::DropCancelled() {
    mHeap.erase(
        std::remove_if(mHeap.begin(), mHeap.end(), [](const Entry& e) { return e.cancelled; }),
        mHeap.end());
    std::make_heap(mHeap.begin(), mHeap.end(), &Later);
}

void TimerQueue::Clear() {
    for (Entry& e : mHeap) Forget(e);
    mHeap.clear();
    mLive = 0;
}

}  // namespace engine
