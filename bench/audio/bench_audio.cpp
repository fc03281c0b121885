// What the audio thread spends on one device block (1024 frames at 48 kHz, 21 ms of sound): the
// mixer with a full house (32 voices of resampled effects, at odd pitches, and the streamed
// menu music), against the floor of the same voices summed with no resampling, streaming or
// limiter. The audio thread must never wait on the heap, so the mixer's allocations per block
// are counted; the program fails when a steady block allocates.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/common/CountingAllocator.h"
#include "engine/audio/Mixer.h"
#include "engine/data/Content.h"

using namespace engine;

namespace {

constexpr int kDeviceRate = 48000;
constexpr std::size_t kBlock = 1024;
constexpr int kEffects = 32;

std::shared_ptr<const AudioClipData> Noise(int rate, double seconds, unsigned seed) {
    auto clip = std::make_shared<AudioClipData>();
    clip->sampleRate = rate;
    unsigned x = seed;
    for (std::size_t i = 0; i < static_cast<std::size_t>(seconds * rate); ++i) {
        x = x * 1664525u + 1013904223u;
        clip->samples.push_back(static_cast<float>(x >> 8) / 16777216.0f - 0.5f);
    }
    return clip;
}

std::shared_ptr<const AudioClipData> Music() {
    std::ifstream in(Content::PathOf("audio/music/menu.ogg"), std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    auto clip = OpenVorbis(std::move(bytes));
    if (!clip) {
        std::fprintf(stderr, "bench_audio: %s\n", clip.Error().c_str());
        std::exit(1);
    }
    return std::make_shared<const AudioClipData>(std::move(clip.Value()));
}

std::vector<MixVoice> FullHouse() {
    std::vector<MixVoice> voices;
    for (int i = 0; i < kEffects; ++i) {
        MixVoice v;
        v.id = static_cast<std::uint64_t>(i + 1);
        v.clip = Noise(22050, 2.0, static_cast<unsigned>(i));
        v.loop = true;
        v.pitch = 0.7f + 0.05f * static_cast<float>(i % 20);
        v.volume = 0.6f;
        voices.push_back(v);
    }
    MixVoice music;
    music.id = 1000;
    music.clip = Music();
    music.loop = true;
    music.bus = AudioBus::Music;
    voices.push_back(music);
    return voices;
}

long long gMixerAllocations = -1;

void BM_MixerFullHouse(benchmark::State& state) {
    Mixer mixer(kDeviceRate);
    mixer.Submit(FullHouse(), false);
    std::vector<float> out(kBlock * 2);
    // Warm: the stream's first blocks are decoded and its loop has come round once before.
    for (int i = 0; i < 50; ++i) mixer.Render(out.data(), kBlock);
    const long long before = bench::AllocationCount();
    long long blocks = 0;
    for (auto _ : state) {
        mixer.Render(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
        ++blocks;
    }
    gMixerAllocations = bench::AllocationCount() - before;
    state.counters["allocs/block"] =
        static_cast<double>(gMixerAllocations) / static_cast<double>(blocks);
}

// The floor: each effect's samples added at the device rate as they lie, no music.
void BM_BaselinePlainSum(benchmark::State& state) {
    std::vector<MixVoice> voices = FullHouse();
    voices.pop_back();
    std::vector<float> out(kBlock * 2);
    std::vector<std::size_t> cursor(voices.size(), 0);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (std::size_t v = 0; v < voices.size(); ++v) {
            const std::vector<float>& s = voices[v].clip->samples;
            for (std::size_t i = 0; i < kBlock; ++i) {
                const float x = voices[v].volume * s[cursor[v]];
                out[i * 2] += x;
                out[i * 2 + 1] += x;
                if (++cursor[v] == s.size()) cursor[v] = 0;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_MixerFullHouse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselinePlainSum)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "\none block is %.1f ms of sound; the mixer allocated %lld times in steady blocks\n",
        1000.0 * kBlock / kDeviceRate, gMixerAllocations);
    return gMixerAllocations > 0 ? 1 : 0;
}
