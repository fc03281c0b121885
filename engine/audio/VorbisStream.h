#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct stb_vorbis;

namespace engine {

/// Decodes an Ogg Vorbis file held in memory, a block at a time. The bytes must outlive it.
class VorbisStream {
public:
    /// A decoder at the file's first frame; null with `error` set when the bytes are no Ogg
    /// Vorbis file.
    static std::unique_ptr<VorbisStream> Open(const unsigned char* data, std::size_t size,
                                              std::string& error);
    /// Frees the decoder.
    ~VorbisStream();
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;

    /// Channels per frame.
    int Channels() const { return mChannels; }
    /// Frames per second.
    int SampleRate() const { return mRate; }
    /// Frames in the file.
    std::size_t Frames() const { return mFrames; }
    /// Decodes up to `frames` frames into `out` (interleaved, Channels() per frame) and returns
    /// how many it wrote; 0 at the file's end.
    std::size_t Read(float* out, std::size_t frames);
    /// Moves to a frame; false when the file cannot seek there.
    bool Seek(std::size_t frame);

private:
    VorbisStream() = default;
    ::stb_vorbis* mDecoder = nullptr;
    int mChannels = 0;
    int mRate = 0;
    std::size_t mFrames = 0;
};

}  // namespace engine
