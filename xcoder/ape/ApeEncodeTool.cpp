// ape_encode_tool: raw PCM in (16- or 24-bit signed little-endian, 8-bit
// unsigned, as in WAV files), Monkey's Audio file out.
//   ape_encode_tool [-r RATE] [-c CHANNELS] [-b 8|16|24] [-l 1000|2000|3000|4000] [-j THREADS] [-t Key=Value]... IN.pcm|- OUT.ape
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "xcoder/ape/ApeEncoder.h"

namespace {

// Exit code 2 marks a usage error; 1 is used for failures while encoding.
int Usage() {
  std::cerr << "usage: ape_encode_tool [-r RATE] [-c CHANNELS] [-b BITS] [-l LEVEL] [-j THREADS] [-t Key=Value]... "
               "IN.pcm|- OUT.ape\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tonecast::xcoder::ape;
  ApeEncoderSettings settings;
  int threads = 0;
  TagItems tags;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option takes the next argument as its value only when there is one; a trailing flag falls
    // through as a file, so the file count check fails.
    if ((arg == "-r" || arg == "-c" || arg == "-b" || arg == "-l" || arg == "-j" || arg == "-t") && i + 1 < argc) {
      const std::string value = argv[++i];
      // atoi gives 0 for text that is not a number; the encoder's constructor then refuses the
      // rate, channel count or bit depth, while -j 0 means an automatic thread count.
      if (arg == "-r") settings.sample_rate = std::atoi(value.c_str());
      if (arg == "-c") settings.channels = std::atoi(value.c_str());
      if (arg == "-b") settings.bits_per_sample = std::atoi(value.c_str());
      if (arg == "-j") threads = std::atoi(value.c_str());
      if (arg == "-l") settings.level = static_cast<CompressionLevel>(std::atoi(value.c_str()));
      if (arg == "-t") {
        const auto eq = value.find('=');
        if (eq == std::string::npos) return Usage();
        tags.emplace_back(value.substr(0, eq), value.substr(eq + 1));
      }
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return Usage();

  try {
    // The encoder is built first, so its checks refuse bad settings before the sizes below are
    // derived: width is then 1, 2 or 3 bytes and channels is 1 or 2.
    ApeEncoder encoder(settings, threads);
    std::FILE* in = files[0] == "-" ? stdin : std::fopen(files[0].c_str(), "rb");
    if (!in) {
      std::cerr << "cannot open " << files[0] << ": " << std::strerror(errno) << "\n";
      return 1;
    }
    const auto channels = static_cast<std::size_t>(settings.channels);
    const auto width = static_cast<std::size_t>(settings.bits_per_sample / 8);
    const std::size_t block_bytes = width * channels;
    std::vector<std::int16_t> samples16(65536 * channels);
    std::vector<std::int32_t> samples(65536 * channels);
    std::vector<unsigned char> bytes(65536 * block_bytes);
    std::size_t carried = 0;  // bytes of an incomplete block left from the last read
    for (;;) {
      // New bytes land after the carried ones, so a block split between two reads is joined.
      const std::size_t got = std::fread(bytes.data() + carried, 1, bytes.size() - carried, in);
      const std::size_t have = carried + got;
      const std::size_t blocks = have / block_bytes;
      const std::size_t count = blocks * channels;
      if (width == 2) {
        // The benchmark's path: no widening on the way in.
        if constexpr (std::endian::native == std::endian::little) {
          std::memcpy(samples16.data(), bytes.data(), count * 2);
        } else {
          for (std::size_t i = 0; i < count; ++i) {
            samples16[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
          }
        }
        // A width of 2 arises only for 16-bit files, which the int16 Write requires.
        encoder.Write(samples16.data(), blocks);
      } else {
        for (std::size_t i = 0; i < count; ++i) {
          // 8-bit WAV samples are unsigned, so 0 becomes -128 and 255 becomes 127; for 24-bit,
          // bytes 00 00 80 are placed as 0x80000000 and shifted down with their sign to -8388608.
          const unsigned char* b = bytes.data() + width * i;
          // 24-bit: the three bytes placed high, then shifted down with their sign.
          samples[i] = width == 1 ? b[0] - 128
                                  : static_cast<std::int32_t>((std::uint32_t{b[0]} << 8) | (std::uint32_t{b[1]} << 16) |
                                                              (std::uint32_t{b[2]} << 24)) >> 8;
        }
        encoder.Write(samples.data(), blocks);
      }
      // Leftover bytes of an incomplete block move to the front: 24-bit stereo has 6-byte blocks,
      // so 100 bytes give 16 blocks and carry 4.
      carried = have - blocks * block_bytes;
      std::memmove(bytes.data(), bytes.data() + blocks * block_bytes, carried);
      // The loop ends after a read returns nothing; the carried bytes of an incomplete last block
      // are not encoded.
      if (got == 0) break;
    }
    if (in != stdin) std::fclose(in);
    // The output is created only after all input is read, and Finish writes the whole file at
    // once.
    std::ofstream out(files[1], std::ios::binary | std::ios::trunc);
    if (!out) {
      std::cerr << "cannot create " << files[1] << "\n";
      return 1;
    }
    encoder.Finish(out, tags);
  } catch (const ApeEncoderError& e) {
    // Any ApeEncoderError, including the constructor's checks of the settings, ends with exit code
    // 1.
    std::cerr << "ape_encode_tool: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
