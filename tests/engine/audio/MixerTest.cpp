#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/audio/Mixer.h"
#include "engine/audio/VorbisStream.h"
#include "engine/data/Content.h"

using namespace engine;

namespace {

constexpr int kRate = 44100;

std::shared_ptr<const AudioClipData> Constant(float value, double seconds, int rate = kRate) {
    auto clip = std::make_shared<AudioClipData>();
    clip->sampleRate = rate;
    clip->channels = 1;
    clip->samples.assign(static_cast<std::size_t>(seconds * rate), value);
    return clip;
}

// A full-scale square wave: the loudest a clip can be.
std::shared_ptr<const AudioClipData> Square(double hertz, double seconds) {
    auto clip = std::make_shared<AudioClipData>();
    clip->sampleRate = kRate;
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    for (std::size_t i = 0; i < frames; ++i)
        clip->samples.push_back(std::fmod(i * hertz / kRate, 1.0) < 0.5 ? 1.0f : -1.0f);
    return clip;
}

MixVoice Voice(std::uint64_t id, std::shared_ptr<const AudioClipData> clip, AudioBus bus,
               float volume = 1, bool loop = false, double position = 0) {
    MixVoice v;
    v.id = id;
    v.clip = std::move(clip);
    v.bus = bus;
    v.volume = volume;
    v.loop = loop;
    v.position = position;
    return v;
}

std::vector<float> Render(Mixer& mixer, double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate) * 2);
    // In device-sized blocks, as the audio thread asks for them.
    for (std::size_t at = 0; at < out.size(); at += 2048)
        mixer.Render(out.data() + at, std::min<std::size_t>(1024, (out.size() - at) / 2));
    return out;
}

float Peak(const std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

// However many loud sounds meet, nothing reaches full scale: the mix leaves the limiter at or
// under its ceiling, and lets go again once the loud part is over.
TEST(Mixer, ManyLoudVoicesStayUnderFullScaleAndTheLimiterLetsGo) {
    Mixer mixer(kRate);
    std::vector<MixVoice> voices;
    for (std::uint64_t i = 1; i <= 32; ++i)
        voices.push_back(Voice(i, Square(50.0 + 7.0 * i, 0.5), AudioBus::Effects));
    voices.push_back(Voice(100, Constant(0.5f, 3), AudioBus::Music));
    mixer.Submit(voices, false);
    const std::vector<float> loud = Render(mixer, 0.5);
    EXPECT_LE(Peak(loud), Mixer::kCeiling);
    EXPECT_GT(Peak(loud), 0.85f) << "the limiter holds the mix near its ceiling, not far below";
    EXPECT_TRUE(std::all_of(loud.begin(), loud.end(), [](float s) { return std::isfinite(s); }));
    EXPECT_LT(mixer.LimiterGain(), 0.5f);

    // The squares have ended; a second later the music is back at its own level.
    const std::vector<float> after = Render(mixer, 1.5);
    EXPECT_NEAR(after.back(), 0.5f * Mixer::kHeadroom, 1e-4f);
    EXPECT_NEAR(mixer.LimiterGain(), 1.0f, 1e-3f);
    EXPECT_EQ(mixer.ActiveVoices(), 1u);
}

// A loud onset does not make the gain jump: it slides down over the look-ahead before the onset
// comes out, so the quiet sound before it fades a little instead of clicking.
TEST(Mixer, TheLimiterEasesItsGainDownBeforeAPeak) {
    Mixer mixer(kRate);
    const MixVoice base = Voice(1, Constant(0.5f, 2), AudioBus::Music);
    mixer.Submit({base}, false);
    std::vector<float> before(2048), onset(2048);
    mixer.Render(before.data(), 1024);
    std::vector<MixVoice> loud = {base};
    for (std::uint64_t id = 2; id <= 4; ++id)
        loud.push_back(Voice(id, Constant(1, 1), AudioBus::Effects));
    mixer.Submit(loud, false);
    mixer.Render(onset.data(), 1024);

    const float quiet = 0.5f * Mixer::kHeadroom;
    const float need = Mixer::kCeiling / (3.5f * Mixer::kHeadroom);
    const float step = quiet * (1 - need) / Mixer::kLookahead;
    EXPECT_FLOAT_EQ(before.back(), quiet);
    EXPECT_NEAR(onset[0], quiet, step * 1.01f);
    for (std::size_t i = 1; i < Mixer::kLookahead; ++i) {
        ASSERT_LE(onset[i * 2], onset[(i - 1) * 2]) << i;
        ASSERT_NEAR(onset[(i - 1) * 2] - onset[i * 2], step, step * 0.01f) << i;
    }
    EXPECT_NEAR(onset[Mixer::kLookahead * 2], Mixer::kCeiling, 1e-5f);
    EXPECT_LE(Peak(onset), Mixer::kCeiling);
}

// One voice below the ceiling passes untouched but for the headroom, in both channels; its
// volume changes over one block rather than at once (which clicks).
TEST(Mixer, AQuietVoicePassesAtTheHeadroomAndAVolumeChangeRamps) {
    Mixer mixer(kRate);
    mixer.Submit({Voice(1, Constant(0.8f, 2), AudioBus::Effects, 0.5f, true)}, false);
    std::vector<float> out(2048);
    mixer.Render(out.data(), 1024);
    // The limiter's look-ahead holds the first frames back.
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], i < Mixer::kLookahead * 2 ? 0 : 0.8f * 0.5f * Mixer::kHeadroom)
            << i;

    mixer.Submit({Voice(1, Constant(0.8f, 2), AudioBus::Effects, 0, true)}, false);
    std::vector<float> ramp(4096);
    mixer.Render(ramp.data(), 1024);
    mixer.Render(ramp.data() + 2048, 1024);
    const std::size_t begins = Mixer::kLookahead * 2, ends = begins + 2046;
    EXPECT_FLOAT_EQ(ramp[begins - 2], 0.8f * 0.5f * Mixer::kHeadroom);
    EXPECT_NEAR(ramp[begins + 1024], 0.8f * 0.5f * Mixer::kHeadroom / 2, 1e-3f);
    EXPECT_NEAR(ramp[ends], 0, 1e-3f);
    for (std::size_t i = 2; i < ramp.size(); i += 2) ASSERT_LE(ramp[i], ramp[i - 2]) << i;
    mixer.Render(out.data(), 1024);
    EXPECT_EQ(Peak(out), 0);
}

// The pause holds music and effects where they are and lets the interface sound.
TEST(Mixer, ThePauseHoldsAllButTheInterface) {
    Mixer mixer(kRate);
    const std::vector<MixVoice> voices = {Voice(1, Constant(0.1f, 0.2), AudioBus::Effects),
                                          Voice(2, Constant(0.2f, 5), AudioBus::Music),
                                          Voice(3, Constant(0.4f, 5), AudioBus::Interface)};
    mixer.Submit(voices, true);
    const std::vector<float> paused = Render(mixer, 1);
    EXPECT_FLOAT_EQ(paused[Mixer::kLookahead * 2], 0.4f * Mixer::kHeadroom);
    EXPECT_FLOAT_EQ(paused.back(), 0.4f * Mixer::kHeadroom);

    // The effect, 0.2 s long, was held a whole second: it still plays all of it.
    mixer.Submit(voices, false);
    std::vector<float> resumed = Render(mixer, 0.15);
    EXPECT_FLOAT_EQ(resumed.back(), (0.1f + 0.2f + 0.4f) * Mixer::kHeadroom);
    resumed = Render(mixer, 0.1);
    EXPECT_FLOAT_EQ(resumed.back(), (0.2f + 0.4f) * Mixer::kHeadroom);
}

// The samples of the whole file, decoded in one go.
std::vector<float> DecodeAll(const std::vector<unsigned char>& bytes, int& channels) {
    std::string error;
    auto stream = VorbisStream::Open(bytes.data(), bytes.size(), error);
    EXPECT_TRUE(stream) << error;
    if (!stream) return {};
    channels = stream->Channels();
    std::vector<float> all(stream->Frames() * channels);
    std::size_t at = 0;
    while (at < stream->Frames()) {
        const std::size_t got = stream->Read(all.data() + at * channels, stream->Frames() - at);
        if (got == 0) break;
        at += got;
    }
    EXPECT_EQ(at, stream->Frames()) << "the file decodes to the length it gives";
    return all;
}

// Streamed music goes round its loop with no gap: the frames after the last are the first,
// exactly as the file decodes them; a jump in the game's position is heard from there.
TEST(Mixer, StreamedMusicLoopsWithoutAGapAndFollowsAJump) {
    std::ifstream in(Content::PathOf("audio/music/menu.ogg"), std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(bytes.empty());
    auto opened = OpenVorbis(bytes);
    ASSERT_TRUE(opened.Ok()) << opened.Error();
    ASSERT_EQ(opened->sampleRate, kRate);
    auto clip = std::make_shared<const AudioClipData>(std::move(opened.Value()));
    int channels = 0;
    const std::vector<float> all = DecodeAll(bytes, channels);
    ASSERT_EQ(channels, 2);
    const std::size_t frames = clip->Frames();
    ASSERT_EQ(all.size(), frames * 2);

    // Frame `first` comes out after the limiter's look-ahead.
    auto expectFrom = [&](const std::vector<float>& out, std::size_t first) {
        for (std::size_t i = Mixer::kLookahead; i < out.size() / 2; ++i) {
            const std::size_t f = (first + i - Mixer::kLookahead) % frames;
            ASSERT_NEAR(out[i * 2], all[f * 2] * Mixer::kHeadroom, 1e-5f) << "frame " << f;
            ASSERT_NEAR(out[i * 2 + 1], all[f * 2 + 1] * Mixer::kHeadroom, 1e-5f) << "frame " << f;
        }
    };
    Mixer mixer(kRate);
    const std::size_t nearEnd = frames - kRate / 10;
    mixer.Submit({Voice(1, clip, AudioBus::Music, 1, true, static_cast<double>(nearEnd) / kRate)},
                 false);
    expectFrom(Render(mixer, 0.3), nearEnd);

    const std::size_t middle = frames / 2;
    mixer.Submit({Voice(1, clip, AudioBus::Music, 1, true, static_cast<double>(middle) / kRate)},
                 false);
    expectFrom(Render(mixer, 0.2), middle);
    EXPECT_EQ(mixer.ActiveVoices(), 1u);
}

}  // namespace
