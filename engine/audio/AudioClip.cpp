/*
 * Turns a clip name into AudioClipData: synthesised, decoded from a WAV file, or kept as Ogg
 * Vorbis bytes. LoadClip picks the route: a tone name goes to MakeTone, an existing .ogg file to
 * OpenVorbis, and otherwise the .wav file to DecodeWav. Tones and WAV files come out as float
 * samples, while a Vorbis clip carries its encoded bytes and frame count instead. Each route
 * refuses clips longer than kMaxClipSeconds and reports trouble as a failed Result. The field
 * codec checks names as they are read, without opening a file.
 */
#include "engine/audio/AudioClip.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/audio/VorbisStream.h"
#include "engine/data/Content.h"
#include "engine/data/DataFiles.h"

namespace engine {

namespace {
// Assembles the bytes in little-endian order, so neither alignment nor the host's byte order
// matters: 44 AC 00 00 (hex) gives 44100. The top byte is widened to unsigned first, because
// shifting it as an int could reach the sign bit.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::string NotPlainText(std::string_view name) {
    return "clip name \"" + std::string(name) + "\" is not a plain name inside the content folder";
}

// The whole text must be a number, so "440x" fails. from_chars also accepts "inf" and "nan", which
// the isfinite test turns away. On false, `out` may already have been changed.
bool ParseNumber(std::string_view text, double& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// Scales one sample to the range -1 to 1. Integer formats divide by the size of their lowest
// value, so 16-bit -32768 gives exactly -1 and 32767 stays just below 1. The caller must have
// checked `bits`, since any other value is read as 32-bit.
float DecodeSample(const std::uint8_t* p, int bits, bool isFloat) {
    if (isFloat) {
        float f;
        std::uint32_t u = ReadU32(p);
        std::memcpy(&f, &u, sizeof f);
        // NaN and infinity become silence; finite values outside the range are clamped.
        return std::isfinite(f) ? (f < -1 ? -1 : (f > 1 ? 1 : f)) : 0.0f;
    }
    switch (bits) {
        // 8-bit WAV samples are unsigned with 128 as the middle: 0 gives -1, 128 gives 0.
        case 8:
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 16:
            return static_cast<std::int16_t>(ReadU16(p)) / 32768.0f;
        case 24: {
            std::int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
            // Extends the 24-bit sign by hand: 0xFFFFFF is 16777215, less 16777216 gives -1.
            if (v & 0x800000) v -= 0x1000000;
            return v / 8388608.0f;
        }
        default:
            return static_cast<float>(static_cast<std::int32_t>(ReadU32(p)) / 2147483648.0);
    }
}
}  // namespace

Result<AudioClipData> DecodeWav(const std::uint8_t* data, std::size_t size) {
    using R = Result<AudioClipData>;
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
        std::memcmp(data + 8, "WAVE", 4) != 0)
        return R::Failure("not a WAV file");
    const std::uint8_t* fmt = nullptr;
    std::size_t fmtSize = 0;
    const std::uint8_t* samples = nullptr;
    std::size_t samplesSize = 0;
    std::size_t at = 12;
    // Each chunk starts with an 8-byte header, and the loop condition keeps `available` from
    // wrapping below zero. Chunks may come in any order; if a kind repeats, the last one counts.
    while (at + 8 <= size) {
        const std::uint8_t* chunk = data + at;
        const std::size_t chunkSize = ReadU32(chunk + 4);
        const std::size_t available = size - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize > available) return R::Failure("format chunk runs past the file end");
            fmt = chunk + 8;
            fmtSize = chunkSize;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // An unset or wrong size (a streamed or cut file) is a damaged file, not one to
            // guess at.
            if (chunkSize > available) return R::Failure("data chunk runs past the file end");
            samples = chunk + 8;
            samplesSize = chunkSize;
        }
        // Another kind of chunk that overruns the file only ends the walk; what was found before
        // it is still used.
        if (chunkSize > available) break;
        // Chunks are padded to an even size: one of 5 bytes moves `at` by 14.
        at += 8 + chunkSize + (chunkSize & 1);
    }
    // The fields read below reach up to byte 16 of the format chunk.
    if (!fmt || fmtSize < 16) return R::Failure("no format chunk");
    if (!samples) return R::Failure("no data chunk");
    // The RIFF chunk holds the whole file, with a pad byte when its size is odd.
    const std::size_t declared = std::size_t{ReadU32(data + 4)} + 8;
    if (declared != size && declared + (declared & 1) != size)
        return R::Failure("RIFF chunk size says " + std::to_string(declared) +
                          " bytes, the file has " + std::to_string(size));
    std::uint16_t format = ReadU16(fmt);
    const int channels = ReadU16(fmt + 2);
    const std::uint32_t rate = ReadU32(fmt + 4);
    const int blockAlign = ReadU16(fmt + 12);
    const int bits = ReadU16(fmt + 14);
    if (format == 0xFFFE) {
        if (fmtSize < 26) return R::Failure("extensible format chunk too short");
        format = ReadU16(fmt + 24);  // first two bytes of the sub-format identifier
    }
    const bool isFloat = format == 3;
    if (format != 1 && !isFloat)
        return R::Failure("unsupported sample format " + std::to_string(format));
    if (channels < 1 || channels > 8)
        return R::Failure("unsupported channel count " + std::to_string(channels));
    if (rate < 1000 || rate > 384000)
        return R::Failure("unsupported sample rate " + std::to_string(rate));
    if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return R::Failure("unsupported sample size " + std::to_string(bits));
    const int bytesPerSample = bits / 8;
    // Besides catching contradictory headers, this guarantees a block size above zero for the
    // division below. 16-bit stereo must say 4.
    if (blockAlign != bytesPerSample * channels) return R::Failure("inconsistent block size");
    // A partial frame at the end is dropped: 10 bytes in blocks of 4 make 2 frames.
    const std::size_t frames = samplesSize / blockAlign;
    if (static_cast<double>(frames) / rate > kMaxClipSeconds)
        return R::Failure("longer than " + std::to_string(static_cast<int>(kMaxClipSeconds)) +
                          " seconds");
    AudioClipData clip;
    clip.sampleRate = static_cast<int>(rate);
    clip.channels = channels;
    clip.samples.resize(frames * channels);
    // Counts single samples, not frames, so the channels stay interleaved as in the file.
    for (std::size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = DecodeSample(samples + i * bytesPerSample, bits, isFloat);
    return clip;
}

// Null and the empty string both mean no clip. On failure `v` keeps its old name.
bool FieldCodec<AudioClipRef>::Read(AudioClipRef& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        v.name.clear();
        return true;
    }
    if (!j.is_string()) return ctx.Fail("expected a clip name, got " + JsonTypeName(j));
    const std::string& name = j.get_ref<const std::string&>();
    // A tone is recognised by its prefix alone, so "tone:abc" is accepted here and fails later in
    // MakeTone.
    if (!name.empty() && !IsToneName(name) && !Content::IsPlainName(name))
        return ctx.Fail(NotPlainText(name));
    v.name = name;
    return true;
}

bool IsToneName(std::string_view name) {
    return name.substr(0, 5) == "tone:";
}

Result<AudioClipData> MakeTone(std::string_view name) {
    using R = Result<AudioClipData>;
    // Appended rather than "\"" + ...: g++ 12 warns (-Wrestrict) on that form at -O3.
    std::string quoted = "\"";
    quoted.append(name);
    quoted += '"';
    if (!IsToneName(name)) return R::Failure(quoted + " is not a tone");
    const std::string_view rest = name.substr(5);
    const std::size_t colon = rest.find(':');
    double hertz = 0, seconds = 0;
    if (colon == std::string_view::npos || !ParseNumber(rest.substr(0, colon), hertz) ||
        !ParseNumber(rest.substr(colon + 1), seconds))
        return R::Failure(quoted + ": expected tone:<hertz>:<seconds>");
    if (hertz < 1 || hertz > 20000) return R::Failure(quoted + ": hertz must be 1 to 20000");
    if (seconds <= 0 || seconds > kMaxClipSeconds)
        return R::Failure(quoted + ": seconds must be above 0 and at most " +
                          std::to_string(static_cast<int>(kMaxClipSeconds)));
    AudioClipData clip;
    clip.sampleRate = 44100;
    clip.channels = 1;
    const std::size_t frames = static_cast<std::size_t>(std::llround(seconds * clip.sampleRate));
    clip.samples.resize(frames);
    // Phase advance per sample in radians. Multiplying it by the index avoids the rounding drift
    // of a running sum; at 441 hertz a cycle takes 100 samples.
    const double step = 2 * std::numbers::pi * hertz / clip.sampleRate;
    // Half volume: a pure sine at full scale is harsh and clips once mixed with others.
    for (std::size_t i = 0; i < frames; ++i)
        clip.samples[i] = static_cast<float>(0.5 * std::sin(step * static_cast<double>(i)));
    return clip;
}

// Opens the stream only to validate it and read its format; `samples` stays empty and the clip
// takes over the encoded bytes.
Result<AudioClipData> OpenVorbis(std::vector<unsigned char> bytes) {
    using R = Result<AudioClipData>;
    std::string error;
    const std::unique_ptr<VorbisStream> stream =
        VorbisStream::Open(bytes.data(), bytes.size(), error);
    if (!stream) return R::Failure(error);
    if (stream->Channels() < 1 || stream->Channels() > 8)
        return R::Failure(std::to_string(stream->Channels()) + " channels (1 to 8 play)");
    // Must precede the length test, which divides by the rate.
    if (stream->SampleRate() <= 0 || stream->Frames() == 0) return R::Failure("holds no sound");
    if (static_cast<double>(stream->Frames()) / stream->SampleRate() > kMaxClipSeconds)
        return R::Failure("longer than " + std::to_string(static_cast<int>(kMaxClipSeconds)) +
                          " seconds");
    // A file cut short decodes to its end only; finding that out now, not as it plays.
    float first[16];
    // One frame holds one float per channel, at most 8 after the check above, so it fits in
    // `first`.
    if (stream->Read(first, 1) != 1) return R::Failure("its first frame cannot be decoded");
    AudioClipData clip;
    clip.sampleRate = stream->SampleRate();
    clip.channels = stream->Channels();
    clip.streamFrames = stream->Frames();
    // Moved last, because the stream was opened over this buffer and is not read again.
    clip.encoded = std::move(bytes);
    return clip;
}

// An .ogg file wins over a .wav of the same name, and a broken .ogg is an error rather than a
// reason to try the .wav. The name is checked again before any path is built, as a reference need
// not have come through the field codec.
Result<AudioClipData> LoadClip(const AudioClipRef& clip) {
    using R = Result<AudioClipData>;
    if (clip.Empty()) return R::Failure("no clip");
    if (IsToneName(clip.name)) return MakeTone(clip.name);
    if (!Content::IsPlainName(clip.name)) return R::Failure(NotPlainText(clip.name));
    if (const std::string ogg = Content::PathOf(clip.name + ".ogg"); PathExists(ogg)) {
        const Result<std::string> bytes = ReadTextFile(ogg, kMaxSoundFileBytes);
        if (!bytes) return R::Failure(bytes.Error());
        Result<AudioClipData> opened =
            OpenVorbis(std::vector<unsigned char>(bytes.Value().begin(), bytes.Value().end()));
        if (!opened) return R::Failure(ogg + ": " + opened.Error());
        return opened;
    }
    const std::string path = Content::PathOf(clip.name + ".wav");
    const Result<std::string> bytes = ReadTextFile(path, kMaxSoundFileBytes);
    if (!bytes) return R::Failure(bytes.Error());
    Result<AudioClipData> decoded = DecodeWav(
        reinterpret_cast<const std::uint8_t*>(bytes.Value().data()), bytes.Value().size());
    if (!decoded) return R::Failure(path + ": " + decoded.Error());
    return decoded;
}

}  // namespace engine
