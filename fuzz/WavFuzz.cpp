// Fuzz target for WAV decoding: any bytes fail with a message or give finite samples in -1..1
// that fill whole frames, no longer than the engine accepts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto clip = engine::DecodeWav(data, size);
    if (!clip) {
        if (clip.Error().empty()) std::abort();
        return 0;
    }
    const engine::AudioClipData& c = clip.Value();
    if (c.channels < 1 || c.channels > 8 || c.sampleRate <= 0) std::abort();
    if (c.samples.size() % static_cast<std::size_t>(c.channels) != 0) std::abort();
    if (c.Seconds() > engine::kMaxClipSeconds + 1e-6) std::abort();
    for (float s : c.samples)
        if (!std::isfinite(s) || s < -1.0f || s > 1.0f) std::abort();
    return 0;
}
