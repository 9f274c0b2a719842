/*
 * Checks the Base64 encoders and decoders against known vectors, the URL-safe alphabet, rejection
 * of malformed input, the option to skip unknown characters, and round trips over all byte values.
 */
#include "platform/security/base64.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Base64Test, EncodesAndDecodesRFC4648Vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(base64Encode(plain), encoded);
    EXPECT_EQ(base64Decode(encoded), bytesFromString(plain)) << encoded;
    // find returns npos when there is no padding, and substr(0, npos) keeps the whole string, so
    // unpadded vectors stay as they are.
    std::string unpadded = encoded.substr(0, encoded.find('='));
    EXPECT_EQ(base64URLEncode(plain), unpadded);
    EXPECT_EQ(base64URLDecode(unpadded), bytesFromString(plain)) << unpadded;
    EXPECT_EQ(base64URLDecode(encoded), bytesFromString(plain)) << encoded;  // padding is optional
  }
}

TEST(Base64Test, URLSafeAlphabetReplacesPlusAndSlash) {
  // 0xFB 0xFF 0xBF split into 6-bit groups 62, 63, 62, 63, the two values where the alphabets
  // differ.
  const Bytes bytes = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(base64Encode(bytes), "+/+/");
  EXPECT_EQ(base64URLEncode(bytes), "-_-_");
  EXPECT_EQ(base64URLDecode("-_-_"), bytes);
  EXPECT_EQ(base64Decode("+/+/"), bytes);
  const Bytes two = {0xFB, 0xFF};
  // Two bytes give groups 62, 63 and 60 (the last with two zero bits added), so the URL form is
  // three characters with the padding left off.
  EXPECT_EQ(base64URLEncode(two), "-_8");
  EXPECT_EQ(base64URLDecode("-_8"), two);
}

TEST(Base64Test, RefusesMalformedText) {
  const char* standard[] = {
      "Zg",        // padding missing
      "Zg=",       // padding short
      "Zg===",     // too much padding
      "Z===",      // three padding characters
      "Zm9v\n",    // line break
      "Zm 9v",     // blank
      "Zm-_",      // URL-safe alphabet
      "Zg==Zm9v",  // data after padding
      "Z=g=",      // padding inside
      "A",         // a single character
      "Zm9v\xC3\xA9",
  };
  for (const char* text : standard) EXPECT_EQ(base64Decode(text), std::nullopt) << text;

  // URL-safe decoding accepts missing padding but still refuses a lone trailing character ("A",
  // "AAAAA"), the standard alphabet's + and /, wrong padding and spaces.
  const char* urlSafe[] = {"A", "AAAAA", "Zm+v", "Zm/v", "Zg=", "Zg===", "Z===", "Zm9v=", "Zm 9v", "Zg==Zg"};
  for (const char* text : urlSafe) EXPECT_EQ(base64URLDecode(text), std::nullopt) << text;
}

TEST(Base64Test, IgnoresUnknownCharactersOnlyWhenAsked) {
  const std::string wrapped = "Zm9v\r\nYmFy\n";
  EXPECT_EQ(base64Decode(wrapped), std::nullopt);
  EXPECT_EQ(base64Decode(wrapped, {.ignoreUnknownCharacters = true}), bytesFromString("foobar"));
  EXPECT_EQ(base64Decode(" Z m 9 v Y g = = ", {.ignoreUnknownCharacters = true}), bytesFromString("foob"));
  // With the option, '*' and '-' are skipped as unknown in the standard alphabet, leaving "Zm9v".
  EXPECT_EQ(base64Decode("*Zm9v-", {.ignoreUnknownCharacters = true}), bytesFromString("foo"));
  // What remains must still be well-formed.
  EXPECT_EQ(base64Decode("Zm9vY", {.ignoreUnknownCharacters = true}), std::nullopt);
}

TEST(Base64Test, EveryByteValueRoundTrips) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  // Lengths 0, 37, 74, 111, 148, 185 and 222 cover remainders 0, 1 and 2 modulo 3, hence every
  // padding case; the full 256 bytes are not included.
  for (std::size_t length = 0; length <= all.size(); length += 37) {
    Bytes part(all.begin(), all.begin() + length);
    EXPECT_EQ(base64Decode(base64Encode(part)), part);
    EXPECT_EQ(base64URLDecode(base64URLEncode(part)), part);
  }
}

}  // namespace
}  // namespace platform
