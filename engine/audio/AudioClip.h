#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FieldCodec.h"
#include "engine/core/Result.h"

namespace engine {

/// A sound clip by name: a WAV file path under the content directory without extension
/// ("audio/click" is content/audio/click.wav), or a generated tone "tone:<hertz>:<seconds>".
struct AudioClipRef {
    /// The clip's name; empty for no clip.
    std::string name;
    /// Whether it names no clip.
    bool Empty() const { return name.empty(); }
    /// Same name.
    friend bool operator==(const AudioClipRef&, const AudioClipRef&) = default;
};

/// Scene files carry a clip as its name; null or "" is no clip.
template <>
struct FieldCodec<AudioClipRef> {
    /// The clip's name ("" for no clip).
    static Json Write(const AudioClipRef& v, WriteContext&) { return v.name; }
    /// Reads a name, or null for no clip; anything else, or a file name that is not plain (one
    /// that would leave the content folder), is an error and `v` is unchanged.
    static bool Read(AudioClipRef& v, const Json& j, ReadContext& ctx);
};

/// The decoded samples of a clip; immutable once loaded and shared by every voice playing it.
struct AudioClipData {
    int sampleRate = 44100;  ///< frames per second
    /// Interleaved channels per frame.
    int channels = 1;
    std::vector<float> samples;  ///< interleaved, -1 to 1
    /// Frames (one sample per channel).
    std::size_t Frames() const { return channels > 0 ? samples.size() / channels : 0; }
    /// Length in seconds.
    double Seconds() const {
        return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0;
    }
};

/// Longest clip the engine accepts, in seconds (a tone or a WAV file).
inline constexpr double kMaxClipSeconds = 600;

/// Decodes the bytes of a WAV file: PCM with 8, 16, 24 or 32-bit integers or 32-bit floats,
/// 1 to 8 channels. Fails with a message on anything else or on a damaged file.
Result<AudioClipData> DecodeWav(const std::uint8_t* data, std::size_t size);
/// Makes the tone a "tone:<hertz>:<seconds>" name describes: a sine wave at 44100 frames per
/// second, mono; hertz from 1 to 20000, seconds above 0 up to kMaxClipSeconds.
Result<AudioClipData> MakeTone(std::string_view name);
/// Whether the name is a generated tone.
bool IsToneName(std::string_view name);
/// Loads a clip: a tone, or the WAV file Content::PathOf(name + ".wav").
Result<AudioClipData> LoadClip(const AudioClipRef& clip);

}  // namespace engine
