#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FieldCodec.h"
#include "engine/core/Result.h"

namespace engine {

/// The mixer bus a sound plays on; each has its own volume. The global pause holds music and
/// effects, while the interface keeps sounding (a pause panel's buttons still click).
enum class AudioBus { Music, Effects, Interface };
/// How many buses there are.
inline constexpr int kAudioBusCount = 3;

/// A sound clip by name: a file path under the content directory without extension, an Ogg
/// Vorbis file when there is one ("audio/music/menu" is content/audio/music/menu.ogg, streamed),
/// a WAV file otherwise ("audio/click" is content/audio/click.wav), or a generated tone
/// "tone:<hertz>:<seconds>".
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

/// The sound of a clip; immutable once loaded and shared by every voice playing it. A WAV file
/// or a tone is decoded whole into `samples`; an Ogg Vorbis file keeps its bytes in `encoded`
/// and is decoded as it plays.
struct AudioClipData {
    int sampleRate = 44100;  ///< frames per second
    /// Interleaved channels per frame.
    int channels = 1;
    std::vector<float> samples;  ///< interleaved, -1 to 1; empty when streamed
    /// The Ogg Vorbis file of a streamed clip; empty otherwise.
    std::vector<unsigned char> encoded;
    /// Frames of a streamed clip.
    std::size_t streamFrames = 0;
    /// Whether the clip is decoded as it plays.
    bool Streamed() const { return !encoded.empty(); }
    /// Frames (one sample per channel).
    std::size_t Frames() const {
        if (Streamed()) return streamFrames;
        return channels > 0 ? samples.size() / channels : 0;
    }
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
/// Checks the bytes of an Ogg Vorbis file and keeps them for streaming: 1 to 8 channels, a
/// length of at least one frame. Fails with a message on anything else or on a damaged file.
Result<AudioClipData> OpenVorbis(std::vector<unsigned char> bytes);
/// Makes the tone a "tone:<hertz>:<seconds>" name describes: a sine wave at 44100 frames per
/// second, mono; hertz from 1 to 20000, seconds above 0 up to kMaxClipSeconds.
Result<AudioClipData> MakeTone(std::string_view name);
/// Whether the name is a generated tone.
bool IsToneName(std::string_view name);
/// Loads a clip: a tone, the Ogg Vorbis file Content::PathOf(name + ".ogg") when there is one,
/// or the WAV file Content::PathOf(name + ".wav").
Result<AudioClipData> LoadClip(const AudioClipRef& clip);

}  // namespace engine
