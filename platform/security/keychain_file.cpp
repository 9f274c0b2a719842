/*
 * Converts one access group's contents to the sealed file bytes and back. On the way out,
 * encodePayload writes the items as length-prefixed little-endian fields and seal places them
 * after the magic, version and a random nonce, encrypts them with AES-256-GCM (the five header
 * bytes as associated data) and appends the tag. On the way in, open checks size, magic and
 * version, decrypts and verifies the tag, and only then lets decodePayload parse the plaintext
 * with Reader, refusing a missing or extra byte. Both directions start OpenSSL through
 * keepOpenSSLForTheProcess and wipe the plaintext buffer before returning.
 */
#include "platform/security/keychain_file.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

#include "platform/base/assert.h"
#include "platform/base/random.h"
#include "platform/security/openssl_lifetime.h"

namespace platform::keychain_file {
namespace {

constexpr std::uint8_t kMagic[4] = {'V', 'K', 'C', 'F'};
constexpr std::uint8_t kVersion = 1;
// 4 magic bytes plus 1 version byte give 5, the length of the associated data and the offset of
// the nonce.
constexpr std::size_t kHeaderSize = sizeof kMagic + 1;
// Flag bits of an item's first byte: 1 when a generic attribute follows, 2 when data follows, 3
// for both.
constexpr std::uint8_t kHasGeneric = 1;
constexpr std::uint8_t kHasData = 2;

// Least significant byte first, so 0x01020304 is written as 04 03 02 01; Reader::u32 reads it back
// in the same order.
void putU32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A 32-bit length then the raw bytes; an empty value is four zero bytes and nothing else.
void putBytes(Bytes& out, const void* data, std::size_t size) {
  PLATFORM_ASSERT(size <= 0xFFFFFFFFu, "A keychain value is larger than 4 GiB.");
  putU32(out, static_cast<std::uint32_t>(size));
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

void putString(Bytes& out, const std::string& text) { putBytes(out, text.data(), text.size()); }

// Reads the payload front to back; every read checks the bytes that remain.
class Reader {
 public:
  // The span is only viewed, never copied, so spans returned by bytes() point into the caller's
  // buffer and are valid only while it lives.
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // decodePayload uses this to refuse bytes left over after the last item.
  bool atEnd() const { return position_ == bytes_.size(); }
  std::size_t remaining() const { return bytes_.size() - position_; }

  std::optional<std::uint8_t> u8() {
    if (remaining() < 1) return std::nullopt;
    return bytes_[position_++];
  }
  std::optional<std::uint32_t> u32() {
    if (remaining() < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes_[position_ + i]) << (8 * i);
    position_ += 4;
    return value;
  }
  // The length prefix is consumed before it is checked against what remains; on failure the
  // position has moved, which does not matter because every caller stops at the first nullopt.
  std::optional<std::span<const std::uint8_t>> bytes() {
    auto length = u32();
    if (!length || *length > remaining()) return std::nullopt;
    auto result = bytes_.subspan(position_, *length);
    position_ += *length;
    return result;
  }
  std::optional<std::string> string() {
    auto span = bytes();
    if (!span) return std::nullopt;
    return std::string(span->begin(), span->end());
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Accepts 1 through 7, the enum's first and last values; 0 and anything above 7 are refused.
bool validAccessibility(std::uint8_t value) {
  return value >= static_cast<std::uint8_t>(KeychainAccessibility::WhenUnlocked) &&
         value <= static_cast<std::uint8_t>(KeychainAccessibility::AlwaysThisDeviceOnly);
}

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// OpenSSL takes lengths as int; the 64 MiB ceiling fits, so the cast cannot overflow once the
// assertion holds.
int intSize(std::size_t size) {
  PLATFORM_ASSERT(size <= kMaxFileSize, "A keychain file is too large to encrypt.");
  return static_cast<int>(size);
}

}  // namespace

// The group name is written once for the whole file, not per item. Absent service and account are
// written as empty strings and an absent accessibility as WhenUnlocked, so a decoded item always
// has all three.
Bytes encodePayload(const GroupContents& contents) {
  Bytes out;
  putString(out, contents.accessGroup);
  putU32(out, static_cast<std::uint32_t>(contents.items.size()));
  for (const auto& item : contents.items) {
    // Only generic and data are optional on disk; the flags byte tells the decoder which of them
    // follow the accessibility byte.
    std::uint8_t flags = (item.generic ? kHasGeneric : 0) | (item.data ? kHasData : 0);
    out.push_back(flags);
    putString(out, item.service.value_or(""));
    putString(out, item.account.value_or(""));
    out.push_back(static_cast<std::uint8_t>(item.accessible.value_or(KeychainAccessibility::WhenUnlocked)));
    if (item.generic) putString(out, *item.generic);
    if (item.data) putBytes(out, item.data->data(), item.data->size());
  }
  return out;
}

std::optional<GroupContents> decodePayload(std::span<const std::uint8_t> payload) {
  Reader reader(payload);
  GroupContents contents;
  auto group = reader.string();
  auto count = reader.u32();
  // A group with an empty name is refused as malformed, so a decoded file always names its group.
  if (!group || group->empty() || !count) return std::nullopt;
  contents.accessGroup = std::move(*group);
  // Each item takes at least 10 bytes, so a count larger than that allows is a lie: refuse it before
  // reserving anything.
  if (*count > reader.remaining() / 10) return std::nullopt;
  // Reserving only after the size check keeps a forged count from requesting a huge allocation.
  contents.items.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    KeychainItem item;
    auto flags = reader.u8();
    // Any bit other than 1 and 2 is refused, e.g. a flags byte of 0x80.
    if (!flags || (*flags & ~(kHasGeneric | kHasData))) return std::nullopt;
    item.service = reader.string();
    item.account = reader.string();
    auto accessible = reader.u8();
    if (!item.service || !item.account || !accessible || !validAccessibility(*accessible)) return std::nullopt;
    item.accessible = static_cast<KeychainAccessibility>(*accessible);
    // Items get their group from the file, never from anything stored per item.
    item.accessGroup = contents.accessGroup;
    if (*flags & kHasGeneric) {
      item.generic = reader.string();
      if (!item.generic) return std::nullopt;
    }
    if (*flags & kHasData) {
      auto data = reader.bytes();
      if (!data) return std::nullopt;
      item.data = Bytes(data->begin(), data->end());
    }
    contents.items.push_back(std::move(item));
  }
  if (!reader.atEnd()) return std::nullopt;
  return contents;
}

// The whole file is assembled in one buffer: 5 header bytes, 12 nonce bytes, then room for the
// ciphertext and 16 tag bytes, so a 40-byte payload gives a 73-byte file.
Bytes seal(const GroupContents& contents, const Key& key) {
  keepOpenSSLForTheProcess();
  Bytes payload = encodePayload(contents);
  Bytes file(kMagic, kMagic + sizeof kMagic);
  file.push_back(kVersion);
  std::uint8_t nonce[kNonceSize];
  secureRandomBytes(nonce, sizeof nonce);
  file.insert(file.end(), nonce, nonce + sizeof nonce);
  // 17 for every file, since header and nonce have fixed sizes.
  const std::size_t cipherStart = file.size();
  file.resize(cipherStart + payload.size() + kTagSize);

  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  // Evaluation stops at the first step that fails. The IV length is set before key and nonce are
  // given; the update with a null output feeds the header as associated data; GCM adds no bytes at
  // the final step, so the tag lands right after the payload's ciphertext.
  bool ok = context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
            EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
            EVP_EncryptUpdate(context.get(), nullptr, &length, file.data(), kHeaderSize) == 1 &&
            EVP_EncryptUpdate(context.get(), file.data() + cipherStart, &length, payload.data(),
                              intSize(payload.size())) == 1 &&
            EVP_EncryptFinal_ex(context.get(), file.data() + cipherStart + length, &length) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                                file.data() + cipherStart + payload.size()) == 1;
  // The payload holds secrets: do not leave it in freed memory.
  OPENSSL_cleanse(payload.data(), payload.size());
  // The assertion comes after the wipe so the plaintext is cleared even when encryption failed.
  PLATFORM_ASSERT(ok, "OpenSSL could not encrypt a keychain file.");
  return file;
}

std::optional<GroupContents> open(std::span<const std::uint8_t> file, const Key& key) {
  keepOpenSSLForTheProcess();
  // The smallest acceptable file is 5 + 12 + 16 = 33 bytes, which holds an empty ciphertext;
  // anything over kMaxFileSize is refused before any decryption.
  if (file.size() < kHeaderSize + kNonceSize + kTagSize || file.size() > kMaxFileSize) return std::nullopt;
  // Byte 4 is the version; any value other than 1 is treated like damage.
  if (std::memcmp(file.data(), kMagic, sizeof kMagic) != 0 || file[sizeof kMagic] != kVersion) return std::nullopt;
  const std::uint8_t* nonce = file.data() + kHeaderSize;
  const std::uint8_t* cipher = nonce + kNonceSize;
  // For a 73-byte file this gives 73 - 33 = 40 ciphertext bytes, the tag being the last 16 bytes.
  const std::size_t cipherSize = file.size() - kHeaderSize - kNonceSize - kTagSize;
  // The tag is passed through a copy: OpenSSL's control call takes a non-const pointer.
  std::uint8_t tag[kTagSize];
  std::memcpy(tag, cipher + cipherSize, kTagSize);

  // GCM does not pad, so the plaintext is exactly as long as the ciphertext.
  Bytes payload(cipherSize);
  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  // The expected tag must be set before the final call; the header is fed as associated data just
  // as seal did, so a changed header byte also fails the tag check.
  bool ok = context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
            EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
            EVP_DecryptUpdate(context.get(), nullptr, &length, file.data(), kHeaderSize) == 1 &&
            EVP_DecryptUpdate(context.get(), payload.data(), &length, cipher, intSize(cipherSize)) == 1 &&
            EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
            EVP_DecryptFinal_ex(context.get(), payload.data() + length, &length) == 1;  // checks the tag
  std::optional<GroupContents> contents;
  // The payload is parsed only after authentication succeeded; decodePayload copies every field
  // out, so the buffer can be wiped next.
  if (ok) contents = decodePayload(payload);
  // Wiped on every path, including a failed decryption that left partial plaintext.
  OPENSSL_cleanse(payload.data(), payload.size());
  return contents;
}

}  // namespace platform::keychain_file
