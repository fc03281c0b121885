/*
 * Decodes Ogg Vorbis bytes with stb_vorbis, which reads from the caller's memory while it decodes.
 * Open checks the input and caches the channel count, rate and length; Read and Seek then move the
 * one decoder position that they share, until the destructor closes it.
 */
#include "engine/audio/VorbisStream.h"

#include <climits>

// The decoder itself comes from Debian's libstb.
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace engine {

std::unique_ptr<VorbisStream> VorbisStream::Open(const unsigned char* data, std::size_t size,
                                                 std::string& error) {
    if (!data || size == 0 || size > static_cast<std::size_t>(INT_MAX)) {
        error = "not an Ogg Vorbis file";
        return nullptr;
    }
    int code = 0;
    stb_vorbis* decoder = stb_vorbis_open_memory(data, static_cast<int>(size), &code, nullptr);
    if (!decoder) {
        error = "not an Ogg Vorbis file (decoder error " + std::to_string(code) + ")";
        return nullptr;
    }
    std::unique_ptr<VorbisStream> stream(new VorbisStream);
    stream->mDecoder = decoder;
    const stb_vorbis_info info = stb_vorbis_get_info(decoder);
    stream->mChannels = info.channels;
    stream->mRate = static_cast<int>(info.sample_rate);
    stream->mFrames = stb_vorbis_stream_length_in_samples(decoder);
    return stream;
}

VorbisStream::~VorbisStream() {
    if (mDecoder) stb_vorbis_close(mDecoder);
}

std::size_t VorbisStream::Read(float* out, std::size_t frames) {
    if (frames == 0 || mChannels <= 0) return 0;
    // The decoder counts floats in an int, so a request is capped at INT_MAX / channels frames:
    // 1,073,741,823 in stereo.
    const std::size_t most = static_cast<std::size_t>(INT_MAX) / mChannels;
    const int floats = static_cast<int>((frames < most ? frames : most) * mChannels);
    // Takes a count of floats but returns frames: 512 stereo frames go in as 1024 and come back as
    // at most 512.
    const int got = stb_vorbis_get_samples_float_interleaved(mDecoder, mChannels, out, floats);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool VorbisStream::Seek(std::size_t frame) {
    // Handled before the range check, so a rewind is still tried when the length is 0.
    if (frame == 0) return stb_vorbis_seek_start(mDecoder) != 0;
    if (frame >= mFrames) return false;
    return stb_vorbis_seek(mDecoder, static_cast<unsigned int>(frame)) != 0;
}

}  // namespace engine
