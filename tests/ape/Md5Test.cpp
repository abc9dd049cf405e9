// MD5 against the test suite of RFC 1321, whole and fed in uneven pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "xcoder/ape/Md5.h"

namespace tonecast::xcoder::ape {
namespace {

// Two lowercase hex digits per byte, 32 characters in all; byte[3] holds the two digits plus
// snprintf's terminator.
std::string Hex(const std::array<std::uint8_t, 16>& digest) {
  std::string hex;
  char byte[3];
  for (const auto b : digest) {
    std::snprintf(byte, sizeof byte, "%02x", b);
    hex += byte;
  }
  return hex;
}

// Feeds the message in chunks of `piece` bytes, with the last chunk shorter. An empty message
// makes no Update call at all and only calls Finish.
std::string Digest(const std::string& message, std::size_t piece) {
  Md5 md5;
  for (std::size_t at = 0; at < message.size(); at += piece) {
    // For example, 26 bytes in pieces of 7 arrive as 7, 7, 7 and 5.
    md5.Update(reinterpret_cast<const std::uint8_t*>(message.data()) + at, std::min(piece, message.size() - at));
  }
  return Hex(md5.Finish());
}

TEST(Md5, MatchesTheRfc1321TestSuiteInAnyPieces) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [message, digest] : cases) {
    // Pieces that split blocks everywhere, and padding that needs one or two blocks.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1000}}) {
      EXPECT_EQ(Digest(message, piece), digest) << '"' << message << "\" in pieces of " << piece;
    }
  }
  // 55, 56 and 64 bytes: the edges of the padding.
  EXPECT_EQ(Digest(std::string(55, 'x'), 10), "04364420e25c512fd958a70738aa8f72");
  // 55 bytes plus the 0x80 byte and the 8-byte length fill one 64-byte block exactly, so 56 bytes
  // is the first length that needs a second padding block.
  EXPECT_EQ(Digest(std::string(56, 'x'), 10), "668a72d5ba17f08e62dabcafad6db14b");
  // A full 64-byte block followed by a block of padding alone.
  EXPECT_EQ(Digest(std::string(64, 'x'), 10), "c1bb4f81d892b2d57947682aeb252456");
}

}  // namespace
}  // namespace tonecast::xcoder::ape
