// The file around the audio: header fields and seek table, APEv2 tags as
// ffprobe reads them, and the encoder's refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/ape/ExternalTools.h"
#include "xcoder/ape/ApeEncoder.h"

namespace tonecast::xcoder::ape {
namespace {

using testing::ReadFile;
using testing::RunTool;
using testing::ScratchFolder;

// Reads a little-endian 32-bit field by shifting in the four bytes from the highest address down,
// so bytes 01 02 03 04 give 0x04030201; b.at throws on an offset past the end rather than reading
// beyond the string.
std::uint32_t Le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
  return v;
}
// The byte at `at` is the low half and the next one the high half, so bytes 34 12 give 0x1234; the
// result is unsigned 32-bit so it compares directly with the unsigned expectations below.
std::uint32_t Le16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b.at(at)) | (static_cast<unsigned char>(b.at(at + 1)) << 8);
}

std::vector<std::int16_t> Ramp(std::size_t count) {
  std::vector<std::int16_t> v(count);
  // The unsigned difference wraps below zero, and the cast back to int16 turns it into the signed
  // value, so the ramp runs over -10000..10010: i=0 gives -10000, i=1 gives -9963.
  for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<std::int16_t>((i * 37) % 20011 - 10000);
  return v;
}

// Samples of any width: 16-bit ones go in as such, others (int32) as the wider kind.
template <typename Sample>
std::string EncodeToString(const ApeEncoderSettings& settings, const std::vector<Sample>& samples,
                           const std::vector<std::size_t>& chunks, const TagItems& tags = {}, int threads = 0) {
  // Writes the samples in pieces whose block counts cycle through `chunks`, the last piece cut to
  // what remains, then finishes into a string; 10 blocks with chunks {4} go in as 4, 4, 2.
  ApeEncoder encoder(settings, threads);
  const auto channels = static_cast<std::size_t>(settings.channels);
  std::size_t done = 0;
  // done counts blocks, not samples, so the pointer into the interleaved samples advances by done
  // times channels.
  for (std::size_t i = 0; done < samples.size() / channels; ++i) {
    const std::size_t n = std::min(chunks[i % chunks.size()], samples.size() / channels - done);
    encoder.Write(samples.data() + done * channels, n);
    done += n;
  }
  std::ostringstream out;
  encoder.Finish(out, tags);
  return out.str();
}

TEST(ApeFile, HeaderAndSeekTableDescribeTheFrames) {
  struct Case {
    int channels;
    int bits;
    CompressionLevel level;
    std::size_t blocks;
    std::uint32_t frames, final_blocks, blocks_per_frame;
  };
  // Frames hold 73728 blocks below ExtraHigh and 294912 at it: 73728 + 5 blocks make a full frame
  // plus a final one of 5, while a single block still gives one frame of 1 with the level's full
  // size in blocks_per_frame.
  const Case cases[] = {
      {2, 16, CompressionLevel::Normal, 73728 * 3, 3, 73728, 73728},
      {1, 16, CompressionLevel::Fast, 73728 + 5, 2, 5, 73728},
      {2, 16, CompressionLevel::ExtraHigh, 294912 + 1, 2, 1, 294912},
      {1, 16, CompressionLevel::High, 1, 1, 1, 73728},
      {2, 24, CompressionLevel::High, 73728 + 9, 2, 9, 73728},
      {1, 8, CompressionLevel::ExtraHigh, 1000, 1, 1000, 294912},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channels) + " ch, " + std::to_string(c.bits) + "-bit, " + std::to_string(c.blocks) +
                 " blocks");
    const auto ramp = Ramp(c.blocks * static_cast<std::size_t>(c.channels));
    const ApeEncoderSettings settings{48000, c.channels, c.level, c.bits};
    std::string file;
    if (c.bits == 16) {
      file = EncodeToString(settings, ramp, {c.blocks});
    } else {
      // The ramp scaled to the width's range.
      std::vector<std::int32_t> samples(ramp.begin(), ramp.end());
      // Dividing by 100 keeps the 8-bit ramp within -100..100; for 24 bits, v * 256 + 255 spreads
      // it over the upper bits and fills the low byte, so -10000 becomes -2559745.
      for (auto& v : samples) v = c.bits == 8 ? v / 100 : v * 256 + 255;
      file = EncodeToString(settings, samples, {c.blocks});
    }
    // Stops the case before the offset reads below could throw on a file too short to hold the
    // fixed fields.
    ASSERT_GT(file.size(), 120u);
    EXPECT_EQ(file.substr(0, 4), "MAC ");
    EXPECT_EQ(Le16(file, 4), 3990u);
    EXPECT_EQ(Le32(file, 8), 52u);                 // descriptor
    EXPECT_EQ(Le32(file, 12), 24u);                // header
    EXPECT_EQ(Le32(file, 16), 4 * c.frames);       // seek table
    EXPECT_EQ(Le32(file, 20), 44u);                // stored WAV header
    EXPECT_EQ(Le16(file, 52), static_cast<std::uint32_t>(c.level));
    EXPECT_EQ(Le32(file, 56), c.blocks_per_frame);
    EXPECT_EQ(Le32(file, 60), c.final_blocks);
    EXPECT_EQ(Le32(file, 64), c.frames);
    EXPECT_EQ(Le16(file, 54), 0u);  // no format flags: the width is the field below
    EXPECT_EQ(Le16(file, 68), static_cast<std::uint32_t>(c.bits));
    EXPECT_EQ(Le16(file, 70), static_cast<std::uint32_t>(c.channels));
    EXPECT_EQ(Le32(file, 72), 48000u);
    // The stored WAV header: block size, bits and data size at the width.
    const std::size_t wav = 76 + 4 * c.frames;
    // Bytes per block: 24-bit stereo gives 3 * 2 = 6, so the expected byte rate is 288000.
    const auto block_bytes = static_cast<std::uint32_t>(c.bits / 8 * c.channels);
    const std::size_t first_frame = wav + 44;
    EXPECT_EQ(file.substr(wav, 4), "RIFF");
    EXPECT_EQ(Le32(file, wav + 28), 48000u * block_bytes);
    EXPECT_EQ(Le16(file, wav + 32), block_bytes);
    EXPECT_EQ(Le16(file, wav + 34), static_cast<std::uint32_t>(c.bits));
    EXPECT_EQ(Le32(file, wav + 40), c.blocks * block_bytes);
    // The first seek-table entry must point just past the stored WAV header, and each later entry
    // must lie further into the file.
    EXPECT_EQ(Le32(file, 76), first_frame);
    for (std::uint32_t f = 1; f < c.frames; ++f) EXPECT_GT(Le32(file, 76 + 4 * f), Le32(file, 76 + 4 * (f - 1)));
    // The audio is whole words and, without a tag, ends the file.
    EXPECT_EQ(Le32(file, 28), 0u);  // high half of the audio size
    EXPECT_EQ(Le32(file, 32), 0u);  // nothing stored after the audio
    EXPECT_EQ(Le32(file, 24) % 4, 0u);
    EXPECT_EQ(first_frame + Le32(file, 24), file.size());
  }
}

TEST(ApeFile, OutputDoesNotDependOnHowSamplesArriveNorOnThreads) {
  // One thread codes every frame with one reused coder, more threads with a
  // fresh coder per frame: the frames must come out the same either way.
  const auto samples = Ramp(2 * (73728 * 3 + 777));
  for (const auto level : {CompressionLevel::Fast, CompressionLevel::Normal, CompressionLevel::ExtraHigh}) {
    const ApeEncoderSettings settings{44100, 2, level};
    // The reference: all blocks written in one piece with two threads.
    const std::string whole = EncodeToString(settings, samples, {samples.size() / 2}, {}, 2);
    for (const int threads : {1, 2, 3}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(level)) + " with " + std::to_string(threads) + " threads");
      // Checksums keep a failure's message short.
      EXPECT_EQ(testing::Checksum(EncodeToString(settings, samples, {1, 4095, 73727, 100000}, {}, threads)),
                testing::Checksum(whole));
    }
  }
}

TEST(ApeFile, AudioBeyondTheInMemoryLimitGoesThroughTheTemporaryFileIntact) {
  // Full-scale noise hardly compresses: 72 MB of it outgrows the 64 MiB kept
  // in memory, so the file's audio is part temporary file, part memory.
  ScratchFolder scratch("long");
  // 36 million 16-bit samples are 72,000,000 bytes of input.
  std::vector<std::int16_t> samples(2 * 18'000'000);
  std::uint32_t state = 12345;
  for (auto& s : samples) {
    // A linear congruential step; only the high 16 bits are kept, since the low bits of such a
    // generator repeat with short periods.
    state = state * 1664525u + 1013904223u;
    s = static_cast<std::int16_t>(state >> 16);
  }
  const auto file = scratch.path() / "long.ape";
  {
    ApeEncoder encoder({44100, 2, CompressionLevel::Fast}, 1);
    encoder.Write(samples.data(), samples.size() / 2);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    encoder.Finish(out);
  }
  // 64 << 20 is 67,108,864 bytes, the 64 MiB limit, so the audio must have overflowed to the
  // temporary file.
  ASSERT_GT(std::filesystem::file_size(file), std::uintmax_t{64} << 20);
  const auto decoded = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-f", "s16le", "-"});
  ASSERT_EQ(decoded.exit_code, 0) << decoded.err;
  EXPECT_EQ(testing::Checksum(decoded.out), testing::Checksum(testing::PcmBytes(samples)));
}

TEST(ApeFile, FfprobeReadsTheApev2Tags) {
  ScratchFolder scratch("tags");
  // The expected output lists only the first seven items: the ID3 key and the empty value do not
  // appear, and the title's non-ASCII UTF-8 bytes must pass through unchanged.
  const TagItems tags = {
      {"Title", "Caf\xC3\xA9 del Mar"}, {"Artist", "Some Band"}, {"Album", "An Album"},
      {"Year", "1999"},                 {"Track", "7"},          {"Genre", "Ambient"},
      {"Comment", "line one"},          {"ID3", "not a valid key"}, {"Empty", ""},
  };
  const auto samples = Ramp(2 * 10000);
  const auto file = scratch.path() / "tagged.ape";
  testing::WriteFile(file, EncodeToString({44100, 2, CompressionLevel::Fast}, samples, {10000}, tags));
  const auto r = RunTool({"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1",
                          file.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "TAG:Title=Caf\xC3\xA9 del Mar\nTAG:Artist=Some Band\nTAG:Album=An Album\nTAG:Year=1999\n"
            "TAG:Track=7\nTAG:Genre=Ambient\nTAG:Comment=line one\n");
  // The tag does not disturb the audio.
  const auto decoded = RunTool({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-f", "s16le", "-"});
  EXPECT_EQ(decoded.out, testing::PcmBytes(samples));
}

TEST(ApeFile, EncoderRefusesWhatTheFormatCannotCarry) {
  // Refused at construction: 3 or 0 channels, a zero rate, a level outside the enumeration, and
  // widths other than 8, 16 and 24.
  EXPECT_THROW(ApeEncoder({44100, 3, CompressionLevel::Normal}), ApeEncoderError);
  EXPECT_THROW(ApeEncoder({44100, 0, CompressionLevel::Normal}), ApeEncoderError);
  EXPECT_THROW(ApeEncoder({0, 2, CompressionLevel::Normal}), ApeEncoderError);
  EXPECT_THROW(ApeEncoder({44100, 2, static_cast<CompressionLevel>(1500)}), ApeEncoderError);
  for (const int bits : {0, 12, 20, 32}) {
    EXPECT_THROW(ApeEncoder({44100, 2, CompressionLevel::Normal, bits}), ApeEncoderError) << bits;
  }

  // Samples that the file's width cannot hold are refused, never cut.
  struct Misfit {
    int bits;
    std::int32_t value;
  };
  // Each misfit lies one past its width's range: 24-bit spans -8388608..8388607, 8-bit -128..127,
  // 16-bit up to 32767.
  for (const Misfit m : {Misfit{24, 1 << 23}, Misfit{24, -(1 << 23) - 1}, Misfit{8, 128}, Misfit{8, -129},
                         Misfit{16, 32768}}) {
    ApeEncoder encoder({44100, 1, CompressionLevel::Normal, m.bits});
    EXPECT_THROW(encoder.Write(&m.value, 1), ApeEncoderError) << m.bits << "-bit " << m.value;
    // Stepping one back toward zero gives the extreme that fits: 128 becomes 127, -129 becomes
    // -128.
    const std::int32_t edge = m.value > 0 ? m.value - 1 : m.value + 1;  // the extreme that fits
    EXPECT_NO_THROW(encoder.Write(&edge, 1)) << m.bits << "-bit " << edge;
  }
  // 16-bit samples are refused by a 24-bit encoder even though their values would fit.
  const std::int16_t narrow[2] = {1, 2};
  ApeEncoder wide({44100, 2, CompressionLevel::Normal, 24});
  EXPECT_THROW(wide.Write(narrow, 1), ApeEncoderError);

  std::ostringstream out;
  // Finishing with no blocks written throws, since there is no frame to store.
  ApeEncoder empty({44100, 2, CompressionLevel::Normal});
  EXPECT_THROW(empty.Finish(out), ApeEncoderError);

  const std::int16_t block[2] = {1, 2};
  ApeEncoder done({44100, 2, CompressionLevel::Normal});
  done.Write(block, 1);
  done.Finish(out);
  // Once finished, an encoder takes no more samples.
  EXPECT_THROW(done.Write(block, 1), ApeEncoderError);

  ApeEncoder unwritable({44100, 2, CompressionLevel::Normal});
  unwritable.Write(block, 1);
  // The stream fails to open, so Finish must report the failed write instead of returning
  // normally.
  std::ofstream nowhere("/nonexistent-folder/x.ape", std::ios::binary);
  EXPECT_THROW(unwritable.Finish(nowhere), ApeEncoderError);
}

}  // namespace
}  // namespace tonecast::xcoder::ape
