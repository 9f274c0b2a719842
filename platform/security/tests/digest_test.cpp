/*
 * Checks MD5 and SHA-256 against known digests, that binary input hashes as its bytes, and the
 * lowercase hex formatting.
 */
#include "platform/security/digest.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DigestTest, MD5MatchesRFC1321) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [input, expected] : vectors) EXPECT_EQ(lowercaseHex(md5(input)), expected) << input;
}

TEST(DigestTest, MD5OfBinaryBytes) {
  // Bytes that are not text: "none" then the 32-bit little-endian value 128.
  const std::uint8_t bytes[] = {0x6E, 0x6F, 0x6E, 0x65, 0x80, 0x00, 0x00, 0x00};
  // The string_view is built with an explicit length of 8 so its zero bytes are kept; both
  // overloads must hash the same eight bytes.
  EXPECT_EQ(md5(std::span<const std::uint8_t>(bytes)), md5(std::string_view("none\x80\0\0\0", 8)));
  // Hashing only the first four bytes gives a different digest, so the trailing bytes are not
  // dropped.
  EXPECT_NE(md5(std::span<const std::uint8_t>(bytes)), md5("none"));
}

TEST(DigestTest, SHA256MatchesFIPS180) {
  EXPECT_EQ(lowercaseHex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(lowercaseHex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(lowercaseHex(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(DigestTest, HexIsTwoLowerCaseDigitsPerByte) {
  const std::uint8_t bytes[] = {0x00, 0x0F, 0xA0, 0xFF};
  EXPECT_EQ(lowercaseHex(bytes), "000fa0ff");
  // An empty span gives an empty string.
  EXPECT_EQ(lowercaseHex({}), "");
}

}  // namespace
}  // namespace platform
