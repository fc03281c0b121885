#include "engine/core/Context.h"

#include <atomic>

#include "engine/core/Assert.h"

namespace engine {

namespace {
Context* gCurrent = nullptr;
}

Context::Context(ProcessTag) {}

Context::Context() : mOuter(&Current()) {
    gCurrent = this;
}

Context::~Context() {
    // State made late may reach state made early while it goes, never the other way round.
    for (auto it = mMadeOrder.rbegin(); it != mMadeOrder.rend(); ++it) {
        Slot& slot = mSlots[*it];
        void* object = slot.object;
        slot.object = nullptr;
        slot.destroy(object);
    }
    if (mOuter) {
        ENGINE_ASSERT(gCurrent == this, "contexts must end in the reverse order of their start");
        gCurrent = mOuter;
    }
}

Context& Context::Current() {
    if (!gCurrent) {
        // Never destroyed: state outside every engine may be reached from static destructors.
        static Context* process = new Context(ProcessTag{});
        gCurrent = process;
    }
    return *gCurrent;
}

std::size_t Context::NextIndex() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

}  // namespace engine
