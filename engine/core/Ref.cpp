/*
 * Hands out index and generation pairs that stand for pointers, and resolves them while both parts
 * still match. Release() raises the slot's generation and queues the slot for reuse by Allocate().
 */
#include "engine/core/Ref.h"

namespace engine {

std::vector<HandleTable::Slot>& HandleTable::Slots() {
    static std::vector<Slot> slots(1);  // slot 0 is never handed out
    return slots;
}

std::vector<std::uint32_t>& HandleTable::FreeSlots() {
    static std::vector<std::uint32_t> free;
    return free;
}

Handle HandleTable::Allocate(void* target) {
    auto& slots = Slots();
    auto& free = FreeSlots();
    std::uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].target = target;
    // If {3, 1} is released, the next target in slot 3 gets {3, 2}, and the old handle no longer
    // matches.
    return {index, slots[index].generation};
}

void HandleTable::Release(Handle handle) {
    auto& slots = Slots();
    if (handle.index == 0 || handle.index >= slots.size()) return;
    Slot& slot = slots[handle.index];
    // A second release stops here, so a slot cannot enter the free list twice.
    if (slot.generation != handle.generation) return;
    slot.target = nullptr;
    // On wrapping, 0 is skipped because it marks an empty handle.
    if (++slot.generation == 0) slot.generation = 1;
    FreeSlots().push_back(handle.index);
}

void* HandleTable::Resolve(Handle handle) {
    const auto& slots = Slots();
    if (handle.generation == 0 || handle.index >= slots.size()) return nullptr;
    const Slot& slot = slots[handle.index];
    return slot.generation == handle.generation ? slot.target : nullptr;
}

}  // namespace engine
