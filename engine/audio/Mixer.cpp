#include "engine/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/audio/VorbisStream.h"

namespace engine {

// A streamed clip's decoder and the block it decoded last. The clip's first frame is kept
// apart, so a loop's last frame blends into it without seeking back to the start.
struct Mixer::Stream {
    static constexpr std::size_t kBlock = 4096;
    std::unique_ptr<VorbisStream> decoder;
    std::vector<float> block;
    std::vector<float> head;
    std::size_t start = 0;  // clip frame of the block's first
    std::size_t count = 0;  // frames in the block
    std::size_t next = 0;  // clip frame the decoder gives next
    int channels = 1;

    // The samples of a clip frame, or null past the file's end.
    const float* At(std::size_t frame) {
        if (frame == 0 && !head.empty()) return head.data();
        if (frame >= start && frame < start + count)
            return block.data() + (frame - start) * channels;
        if (count > 0 && frame == start + count && next == frame) {
            // Reading on keeps the block's last frame first: the frame being blended from
            // stays at hand, and playing slower than the file never seeks back.
            std::copy_n(block.data() + (count - 1) * channels, channels, block.data());
            start += count - 1;
            count = 1 + decoder->Read(block.data() + channels, kBlock - 1);
        } else if (frame < kBlock / 2) {
            // A loop coming round: decoding on from the file's start is exact and cheap.
            if (next != 0 && !decoder->Seek(0)) return nullptr;
            start = 0;
            count = decoder->Read(block.data(), kBlock);
        } else {
            if (frame != next && !decoder->Seek(frame)) return nullptr;
            start = frame;
            count = decoder->Read(block.data(), kBlock);
        }
        next = start + count;
        if (frame >= start + count) return nullptr;
        return block.data() + (frame - start) * channels;
    }
};

Mixer::Mixer(int deviceRate)
    : mRate(deviceRate > 0 ? deviceRate : 48000),
      mRelease(std::exp(-1.0 / (kReleaseSeconds * mRate))) {
    std::fill(std::begin(mNeed), std::end(mNeed), 1.0f);  // the silence waiting needs no cut
}

Mixer::~Mixer() = default;

void Mixer::Submit(const std::vector<MixVoice>& voices, bool paused) {
    mPaused = paused;
    std::vector<Playing>& next = mNext;
    next.clear();
    next.reserve(voices.size());
    for (const MixVoice& v : voices) {
        if (!v.clip || v.clip->sampleRate <= 0 || v.clip->channels <= 0) continue;
        auto it = std::find_if(mPlaying.begin(), mPlaying.end(),
                               [&](const Playing& p) { return p.id == v.id; });
        Playing p;
        if (it != mPlaying.end()) {
            p = std::move(*it);
            const double length = v.clip->Seconds();
            const double at = p.cursor / v.clip->sampleRate;
            double drift = std::fabs(at - v.position);
            if (v.loop && length > 0) drift = std::min(drift, length - drift);
            if (drift > kResyncSeconds && !p.finished) p.cursor = v.position * v.clip->sampleRate;
        } else {
            p.id = v.id;
            p.clip = v.clip;
            p.cursor = v.position * v.clip->sampleRate;
            p.mixed = std::isfinite(v.volume) ? v.volume : 0.0f;
            if (v.clip->Streamed()) {
                std::string error;
                auto stream = std::make_shared<Stream>();
                stream->decoder =
                    VorbisStream::Open(v.clip->encoded.data(), v.clip->encoded.size(), error);
                if (!stream->decoder) continue;  // checked when loaded; nothing to hear if not
                stream->channels = stream->decoder->Channels();
                stream->block.resize(Stream::kBlock * stream->channels);
                stream->head.resize(stream->channels);
                if (stream->decoder->Read(stream->head.data(), 1) != 1) continue;
                stream->next = 1;
                p.stream = std::move(stream);
            }
        }
        p.volume = std::isfinite(v.volume) ? std::clamp(v.volume, 0.0f, 1.0f) : 0.0f;
        p.loop = v.loop;
        p.pitch = std::isfinite(v.pitch) ? std::clamp(v.pitch, 0.1f, 4.0f) : 1.0f;
        p.bus = v.bus;
        next.push_back(std::move(p));
    }
    mPlaying.swap(next);
    next.clear();  // drop the old clips' shares now, keep the room
}

bool Mixer::Frame(Playing& p, std::size_t at, std::size_t after, float& left, float& right) {
    const AudioClipData& clip = *p.clip;
    const int channels = clip.channels;
    const float* a;
    const float* b;
    if (p.stream) {
        a = p.stream->At(at);
        if (!a) return false;
        // Read before `b`: fetching `b` may decode the next block over `a`'s.
        const float al = a[0], ar = a[std::min(1, channels - 1)];
        b = p.stream->At(after);
        const float bl = b ? b[0] : al, br = b ? b[std::min(1, channels - 1)] : ar;
        left = al;
        right = ar;
        const float t = static_cast<float>(p.cursor - static_cast<double>(at));
        left += (bl - al) * t;
        right += (br - ar) * t;
        return true;
    }
    a = clip.samples.data() + at * channels;
    b = clip.samples.data() + after * channels;
    const int r = std::min(1, channels - 1);
    const float t = static_cast<float>(p.cursor - static_cast<double>(at));
    left = a[0] + (b[0] - a[0]) * t;
    right = a[r] + (b[r] - a[r]) * t;
    return true;
}

void Mixer::AddVoice(Playing& p, float* out, std::size_t frames) {
    const AudioClipData& clip = *p.clip;
    const std::size_t length = clip.Frames();
    if (length == 0) {
        p.finished = true;
        return;
    }
    const double step = static_cast<double>(clip.sampleRate) / mRate * p.pitch;
    const float from = p.mixed, to = p.volume;
    const float ramp = frames > 0 ? (to - from) / static_cast<float>(frames) : 0.0f;
    p.mixed = to;
    for (std::size_t i = 0; i < frames; ++i) {
        if (p.cursor >= static_cast<double>(length)) {
            if (!p.loop) {
                p.finished = true;
                return;
            }
            p.cursor = std::fmod(p.cursor, static_cast<double>(length));
        }
        const std::size_t at = static_cast<std::size_t>(p.cursor);
        const std::size_t after = at + 1 < length ? at + 1 : (p.loop ? 0 : at);
        float left = 0, right = 0;
        if (!Frame(p, at, after, left, right)) {
            p.finished = true;
            return;
        }
        const float volume = from + ramp * static_cast<float>(i);
        out[i * 2] += volume * left;
        out[i * 2 + 1] += volume * right;
        p.cursor += step;
    }
}

void Mixer::Render(float* out, std::size_t frames) {
    std::fill(out, out + frames * 2, 0.0f);
    for (Playing& p : mPlaying) {
        if (p.finished || (mPaused && p.bus != AudioBus::Interface)) continue;
        AddVoice(p, out, frames);
    }
    Limit(out, frames);
}

void Mixer::Limit(float* out, std::size_t frames) {
    constexpr std::size_t kRing = kLookahead + 1;
    const float rise = 1.0f - static_cast<float>(mRelease);
    for (std::size_t i = 0; i < frames; ++i) {
        float left = out[i * 2], right = out[i * 2 + 1];
        left = std::isfinite(left) ? left * kHeadroom : 0.0f;
        right = std::isfinite(right) ? right * kHeadroom : 0.0f;
        const float peak = std::max(std::fabs(left), std::fabs(right));
        // The oldest frame leaves the ring as this one comes in.
        const std::size_t oldest = (mRing + 1) % kRing;
        mDelay[mRing * 2] = left;
        mDelay[mRing * 2 + 1] = right;
        mNeed[mRing] = peak > kCeiling ? kCeiling / peak : 1.0f;
        // Each waiting frame's need, eased in over the frames before it comes out: the gain
        // reaches it exactly on time and slides there instead of stepping.
        float gain = 1;
        for (std::size_t k = 0; k < kRing; ++k) {
            const float need = mNeed[(oldest + k) % kRing];
            if (need >= 1) continue;
            gain = std::min(gain, 1.0f - (1.0f - need) * static_cast<float>(kLookahead - k) /
                                             static_cast<float>(kLookahead));
        }
        mGain = std::min(gain, mGain + (1.0f - mGain) * rise);
        // Held to the ceiling as well: the division can round a hair above it.
        out[i * 2] = std::clamp(mDelay[oldest * 2] * mGain, -kCeiling, kCeiling);
        out[i * 2 + 1] = std::clamp(mDelay[oldest * 2 + 1] * mGain, -kCeiling, kCeiling);
        mRing = (mRing + 1) % kRing;
    }
}

float Mixer::LimiterGain() const {
    return mGain;
}

std::size_t Mixer::ActiveVoices() const {
    return static_cast<std::size_t>(
        std::count_if(mPlaying.begin(), mPlaying.end(), [](const auto& p) { return !p.finished; }));
}

}  // namespace engine
