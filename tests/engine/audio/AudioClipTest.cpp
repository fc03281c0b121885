/*
 * Checks the decoding of WAV bytes into samples, the making of tones from their names, and the
 * loading of named clips from the content directory. Small helpers append bytes to a vector to
 * build whole WAV files in memory; since the header they write has a fixed layout, the tests can
 * damage one field by its offset. The last test writes such a file to a temporary directory,
 * points the content directory there and runs an engine on it, then restores the earlier
 * directory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioService.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/Log.h"
#include "engine/data/Content.h"

using namespace engine;

namespace {

// WAV fields are little-endian, so the low byte goes first: 8000 (0x1F40) becomes 0x40, 0x1F. Bits
// above the sixteenth are dropped.
void Put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
}
// Writes exactly four characters without a terminator, so the tag must have at least four.
void PutTag(std::vector<std::uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A WAV file with the given format and raw sample bytes.
std::vector<std::uint8_t> Wav(int format, int channels, int rate, int bits,
                              const std::vector<std::uint8_t>& data) {
    // The layout the tests rely on: RIFF size at offset 4, format fields from 20, block size at
    // 32, data chunk at 36 with its size at 40, samples from 44. The RIFF size leaves out its own
    // 8-byte header, hence 36 plus the data.
    std::vector<std::uint8_t> b;
    PutTag(b, "RIFF");
    Put32(b, static_cast<std::uint32_t>(36 + data.size()));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, format);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * channels * bits / 8);
    // The division is in whole numbers, so the 12-bit case gets a block size of 1; it must still
    // be reported for its sample size.
    Put16(b, channels * bits / 8);
    Put16(b, bits);
    PutTag(b, "data");
    Put32(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::vector<std::uint8_t> Pcm16(const std::vector<int>& values) {
    std::vector<std::uint8_t> b;
    // The conversion to unsigned keeps the two's complement bits, so -32768 is stored as 0x8000.
    for (int v : values) Put16(b, static_cast<unsigned>(v) & 0xFFFF);
    return b;
}

TEST(WavDecoding, SampleFormats) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        int channels;
        std::vector<float> samples;
    };
    std::vector<std::uint8_t> floats;
    // The bit pattern of each float is copied, not its value converted, because format 3 stores
    // raw 32-bit floats.
    for (float f : {0.5f, -0.25f, 2.0f}) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        Put32(floats, u);
    }
    // Full scale is a power of two: 8-bit samples are unsigned around 128, so 255 gives 127/128
    // and 0 gives -1; 16-bit 16384 / 32768 gives 0.5; 24-bit 0x400000 / 0x800000 gives 0.5 as
    // well.
    const Case cases[] = {
        {"8-bit", Wav(1, 1, 8000, 8, {128, 255, 0}), 1, {0, 127 / 128.0f, -1}},
        {"16-bit", Wav(1, 1, 8000, 16, Pcm16({0, 16384, -32768})), 1, {0, 0.5f, -1}},
        {"16-bit stereo", Wav(1, 2, 8000, 16, Pcm16({16384, -16384})), 2, {0.5f, -0.5f}},
        {"24-bit", Wav(1, 1, 8000, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0x80}), 1, {0.5f, -1}},
        {"32-bit", Wav(1, 1, 8000, 32, {0, 0, 0, 0x40}), 1, {0.5f}},
        {"float, out of range limited", Wav(3, 1, 8000, 32, floats), 1, {0.5f, -0.25f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clip = DecodeWav(c.file.data(), c.file.size());
        ASSERT_TRUE(clip.Ok()) << clip.Error();
        EXPECT_EQ(clip->sampleRate, 8000);
        EXPECT_EQ(clip->channels, c.channels);
        // Samples are counted over all channels, so one stereo frame makes two. A wrong count ends
        // the test here, before the loop could index past the end.
        ASSERT_EQ(clip->samples.size(), c.samples.size());
        for (std::size_t i = 0; i < c.samples.size(); ++i)
            EXPECT_FLOAT_EQ(clip->samples[i], c.samples[i]) << i;
    }
}

TEST(WavDecoding, LengthAndOddChunks) {
    // A chunk of odd size before the data is padded to an even size.
    std::vector<std::uint8_t> file = Wav(1, 1, 8000, 16, Pcm16(std::vector<int>(4000, 0)));
    std::vector<std::uint8_t> extra;
    PutTag(extra, "LIST");
    // The chunk size says 3 while 4 bytes follow; a decoder that skipped only 3 would look for the
    // next chunk one byte early.
    Put32(extra, 3);
    extra.insert(extra.end(), {1, 2, 3, 0});
    // Offset 36 lies between the format chunk and the data chunk.
    file.insert(file.begin() + 36, extra.begin(), extra.end());
    // Adding to the low byte alone is enough: the size is 36 + 8000 = 8036 (0x1F64), and 0x64 + 12
    // does not carry.
    file[4] += static_cast<std::uint8_t>(extra.size());  // the RIFF size counts the new chunk
    auto clip = DecodeWav(file.data(), file.size());
    ASSERT_TRUE(clip.Ok()) << clip.Error();
    EXPECT_DOUBLE_EQ(clip->Seconds(), 0.5);
}

TEST(WavDecoding, DamagedFilesFailWithAMessage) {
    // 44 header bytes and 8 of samples make 52 bytes, with a RIFF size of 44. The cases below each
    // start from a copy.
    const std::vector<std::uint8_t> good = Wav(1, 1, 8000, 16, Pcm16({1, 2, 3, 4}));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        const char* error;
    };
    auto truncated = good;
    // Ends inside the format chunk, whose content spans offsets 16 + 4 to 36.
    truncated.resize(30);
    auto noData = good;
    // Keeps everything up to the data chunk. The RIFF size is now wrong too, but the missing chunk
    // is the error expected.
    noData.resize(44 - 8);
    auto streamed = good;
    // A streamed file's unset data size: what was cut off is not known.
    streamed[40] = streamed[41] = streamed[42] = streamed[43] = 0xFF;
    auto longerData = good;
    longerData[40] += 2;
    auto riffShort = good;
    // The size becomes 42, which the message reports as 50 because it adds the 8-byte RIFF header.
    riffShort[4] -= 2;
    auto trailing = good;
    trailing.insert(trailing.end(), {0, 0, 0, 0});
    const Case cases[] = {
        {"empty", {}, "not a WAV file"},
        {"not RIFF", std::vector<std::uint8_t>(64, 'x'), "not a WAV file"},
        {"format cut short", truncated, "format chunk runs past the file end"},
        {"no data", noData, "no data chunk"},
        {"compressed", Wav(2, 1, 8000, 16, Pcm16({1})), "unsupported sample format 2"},
        {"no channels", Wav(1, 0, 8000, 16, Pcm16({1})), "unsupported channel count 0"},
        {"twelve channels", Wav(1, 12, 8000, 16, Pcm16({1})), "unsupported channel count 12"},
        {"tiny rate", Wav(1, 1, 10, 16, Pcm16({1})), "unsupported sample rate 10"},
        {"12-bit", Wav(1, 1, 8000, 12, Pcm16({1})), "unsupported sample size 12"},
        {"16-bit float", Wav(3, 1, 8000, 16, Pcm16({1})), "unsupported sample size 16"},
        {"unset data size", streamed, "data chunk runs past the file end"},
        {"data size past the end", longerData, "data chunk runs past the file end"},
        {"RIFF size short of the file", riffShort,
         "RIFF chunk size says 50 bytes, the file has 52"},
        {"bytes after the RIFF chunk", trailing, "RIFF chunk size says 52 bytes, the file has 56"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clip = DecodeWav(c.file.data(), c.file.size());
        ASSERT_FALSE(clip.Ok());
        EXPECT_EQ(clip.Error(), c.error);
    }
    auto badAlign = good;
    // One 16-bit channel needs a block size of 2.
    badAlign[32] = 7;
    EXPECT_EQ(DecodeWav(badAlign.data(), badAlign.size()).Error(), "inconsistent block size");
}

TEST(Tones, NamesDescribeFrequencyAndLength) {
    auto tone = MakeTone("tone:441:0.5");
    ASSERT_TRUE(tone.Ok()) << tone.Error();
    EXPECT_EQ(tone->sampleRate, 44100);
    EXPECT_EQ(tone->samples.size(), 22050u);
    EXPECT_DOUBLE_EQ(tone->Seconds(), 0.5);
    // 441 Hz at 44100 frames per second: 100 frames a period, a quarter period is the peak.
    EXPECT_NEAR(tone->samples[25], 0.5f, 1e-5);
    // Three quarters of the period is the trough; the tone swings between -0.5 and 0.5.
    EXPECT_NEAR(tone->samples[75], -0.5f, 1e-5);

    // Text left over after a number, as in "1s", and "nan" count as malformed, while "1e9" is read
    // as a number and fails the range check instead.
    const std::pair<const char*, const char*> bad[] = {
        {"tone:440", "\"tone:440\": expected tone:<hertz>:<seconds>"},
        {"tone:x:1", "\"tone:x:1\": expected tone:<hertz>:<seconds>"},
        {"tone:440:1s", "\"tone:440:1s\": expected tone:<hertz>:<seconds>"},
        {"tone:440:nan", "\"tone:440:nan\": expected tone:<hertz>:<seconds>"},
        {"tone:0:1", "\"tone:0:1\": hertz must be 1 to 20000"},
        {"tone:30000:1", "\"tone:30000:1\": hertz must be 1 to 20000"},
        {"tone:440:0", "\"tone:440:0\": seconds must be above 0 and at most 600"},
        {"tone:440:1e9", "\"tone:440:1e9\": seconds must be above 0 and at most 600"},
        {"beep", "\"beep\" is not a tone"},
    };
    for (const auto& [name, error] : bad) {
        SCOPED_TRACE(name);
        auto r = MakeTone(name);
        ASSERT_FALSE(r.Ok());
        EXPECT_EQ(r.Error(), error);
    }
}

TEST(ClipFiles, LoadFromTheContentDirectoryOnce) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("robotruck-audio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "audio");
    const auto file = Wav(1, 1, 8000, 16, Pcm16(std::vector<int>(2000, 100)));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anything loads it.
    std::ofstream(dir / "audio" / "click.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    const std::string previous = Content::Directory();
    Content::SetDirectory(dir.string());
    {
        // The inner block destroys the engine before the content directory is restored and the
        // files are deleted.
        Engine engine;
        CaptureSink log;
        ScopedLogSink attach(log);
        EXPECT_DOUBLE_EQ(Audio::ClipLength({"audio/click"}), 0.25);
        AudioService& service = *AudioService::Get();
        // Both requests must give the same clip, not two decoded copies.
        EXPECT_EQ(service.Clip({"audio/click"}), service.Clip({"audio/click"}));
        EXPECT_LT(Audio::ClipLength({"audio/missing"}), 0);
        EXPECT_LT(Audio::ClipLength({"audio/missing"}), 0);
        // Two failed queries, yet one entry: a missing clip is reported the first time only.
        EXPECT_EQ(log.Texts(LogLevel::Error),
                  std::vector<std::string>{"audio clip \"audio/missing\" cannot be loaded: cannot "
                                           "open " +
                                           (dir / "audio" / "missing.wav").string() +
                                           ": No such file or directory"});
        // Named by a scene, or set in code: a name never leads outside the content folder,
        // and a folder in a clip's place is an error like a missing file.
        std::filesystem::create_directories(dir / "audio" / "folder.wav");
        // This is a valid clip, so "../outside" can fail only because of its name, not for want of
        // a file.
        std::ofstream(dir / "outside.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        log.Clear();
        for (const char* name : {"../outside", "audio/../../outside", "/etc/passwd", "audio/",
                                 "audio//click", "audio/./click", "C:\\audio\\click"}) {
            SCOPED_TRACE(name);
            EXPECT_LT(Audio::ClipLength({name}), 0);
            EXPECT_EQ(log.Texts(LogLevel::Error),
                      std::vector<std::string>{"audio clip \"" + std::string(name) +
                                               "\" cannot be loaded: clip name \"" + name +
                                               "\" is not a plain name inside the content folder"});
            // The same names are refused when read from JSON; the error then names the file and
            // field, and the clip keeps its earlier value.
            ReadContext ctx;
            ctx.file = "level.json";
            AudioClipRef clip{"kept"};
            ReadScope field(ctx, "AudioSource.clip");
            EXPECT_FALSE(FieldCodec<AudioClipRef>::Read(clip, Json(name), ctx));
            EXPECT_EQ(ctx.Error(), "level.json: field \"AudioSource.clip\": clip name \"" +
                                       std::string(name) +
                                       "\" is not a plain name inside the content folder");
            EXPECT_EQ(clip.name, "kept");
            // Each pass expects exactly one error, so the log must start empty.
            log.Clear();
        }
        EXPECT_LT(Audio::ClipLength({"audio/folder"}), 0);
        EXPECT_EQ(
            log.Texts(LogLevel::Error),
            std::vector<std::string>{"audio clip \"audio/folder\" cannot be loaded: cannot "
                                     "read " +
                                     (dir / "audio" / "folder.wav").string() + ": Is a directory"});
        // The clip lasts 0.25 s, which is 15 frames at 60 per second: its voice is still there
        // after 14 and gone after one more.
        Audio::PlayClipAtPoint({"audio/click"}, {0, 0, 0});
        engine.StepFrames(14, 1.0f / 60);
        EXPECT_EQ(service.Voices().size(), 1u);
        engine.StepFrames(1, 1.0f / 60);
        EXPECT_TRUE(service.Voices().empty());
    }
    Content::SetDirectory(previous);
    std::filesystem::remove_all(dir);
}

}  // namespace
