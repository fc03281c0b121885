#include "engine/core/Profile.h"

namespace engine {

namespace {
struct Frames {
    std::vector<PhaseTiming> current;
    std::vector<PhaseTiming> last;
};
Frames& Get() {
    static Frames frames;
    return frames;
}
}  // namespace

void Profiler::SetEnabled(bool enabled) {
    if (enabled == sEnabled) return;
    sEnabled = enabled;
    // Fresh figures from the next frame on; none left over from the last time it was on.
    Get().current.clear();
    Get().last.clear();
}

void Profiler::Record(std::string_view name, double milliseconds) {
    for (PhaseTiming& t : Get().current) {
        if (t.name == name) {
            t.milliseconds += milliseconds;
            return;
        }
    }
    Get().current.push_back({name, milliseconds});
}

void Profiler::BeginFrame() {
    Frames& f = Get();
    f.last.swap(f.current);
    f.current.clear();
}

const std::vector<PhaseTiming>& Profiler::LastFrame() {
    return Get().last;
}

}  // namespace engine
