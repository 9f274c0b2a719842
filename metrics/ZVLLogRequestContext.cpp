/*
 * Holds the context that queued events share: account, log source, optional pseudonymous ID and
 * optional client info. make stores clientInfo->copy() rather than the caller's pointer. md5hash
 * digests all four fields, and hashForFilePath turns that digest into a hex name. isEqual compares
 * all four fields, while hash mixes only three, so contexts that compare equal always hash alike.
 * Contexts are archived under four string keys, and registerArchivableClass registers both
 * ClientInfo and this class for archiving.
 */
#include "metrics/ZVLLogRequestContext.h"

#include <cstdio>
#include <functional>
#include <mutex>

#include "ProtocolBuffers2/PBMessageCoding.h"
#include "platform/security/digest.h"

namespace {

// Archived contexts are read back by these names: renaming the account key makes older archives
// fail to decode, and renaming any other key silently drops that field.
constexpr const char* kAccountKey = "kAccountKey";
constexpr const char* kLogSourceKey = "kLogSourceKey";
constexpr const char* kPseudonymousIDKey = "kPseudonymousIDKey";
constexpr const char* kClientInfoKey = "kClientInfoKey";

// An absent string counts as 0, so hash stays defined when there is no pseudonymous ID.
std::uint64_t stringHash(const std::optional<std::string>& text) {
  return text ? static_cast<std::uint64_t>(std::hash<std::string>{}(*text)) : 0;
}

}  // namespace

ZVLLogRequestContext::ZVLLogRequestContext(std::string account, std::int32_t logSource,
                                           std::optional<std::string> pseudonymousID,
                                           std::shared_ptr<const ClientInfo> clientInfo)
    : account_(std::move(account)),
      logSource_(logSource),
      pseudonymousID_(std::move(pseudonymousID)),
      clientInfo_(std::move(clientInfo)) {}

std::shared_ptr<const ZVLLogRequestContext> ZVLLogRequestContext::make(
    std::string account, std::int32_t logSource, std::optional<std::string> pseudonymousID,
    const std::shared_ptr<const ClientInfo>& clientInfo) {
  std::shared_ptr<const ClientInfo> copied = clientInfo ? clientInfo->copy() : nullptr;
  return std::make_shared<const ZVLLogRequestContext>(std::move(account), logSource, std::move(pseudonymousID),
                                                      std::move(copied));
}

// The digest input is the account bytes, then the source as four little-endian bytes (source 1
// gives 01 00 00 00), then the pseudonymous ID and the serialised client info when present.
platform::Bytes ZVLLogRequestContext::md5hash() const {
  platform::Bytes input(account_.begin(), account_.end());
  const auto source = static_cast<std::uint32_t>(logSource_);
  for (int shift = 0; shift < 32; shift += 8) input.push_back(static_cast<std::uint8_t>(source >> shift));
  if (pseudonymousID_) input.insert(input.end(), pseudonymousID_->begin(), pseudonymousID_->end());
  if (clientInfo_) {
    const std::shared_ptr<PBData> info = clientInfo_->data();
    input.insert(input.end(), info->bytes().begin(), info->bytes().end());
  }
  const platform::MD5Digest digest = platform::md5(input);
  return platform::Bytes(digest.begin(), digest.end());
}

// Each digest byte becomes two lowercase hex digits (0x0a gives "0a"), so the 16 MD5 bytes make a
// 32-character name; pair holds two digits plus the terminator.
std::string ZVLLogRequestContext::hashForFilePath() const {
  std::string name;
  char pair[3];
  for (std::uint8_t byte : md5hash()) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    name += pair;
  }
  return name;
}

bool ZVLLogRequestContext::isEqual(const ZVLLogRequestContext& other) const {
  if (this == &other) return true;
  if (account_ != other.account_ || logSource_ != other.logSource_ || pseudonymousID_ != other.pseudonymousID_) {
    return false;
  }
  // When either side lacks client info, they are equal only if both lack it.
  if (!clientInfo_ || !other.clientInfo_) return !clientInfo_ && !other.clientInfo_;
  return clientInfo_->isEqual(*other.clientInfo_);
}

// The source is sign-extended before mixing, so -1 adds 2^64-1 and the sum wraps modulo 2^64.
// Client info is left out, which keeps hash consistent with isEqual.
std::uint64_t ZVLLogRequestContext::hash() const {
  std::uint64_t value = stringHash(account_);
  value = value * 31 + static_cast<std::uint64_t>(static_cast<std::int64_t>(logSource_));
  return value * 31 + stringHash(pseudonymousID_);
}

std::string ZVLLogRequestContext::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "<" + std::string(kClassName) + " " + address + ">: {\n  account: \"" + account_ +
         "\"\n  logSource: " + std::to_string(logSource_) + "\n  pseudonymousID: \"" +
         pseudonymousID_.value_or("(null)") + "\"\n  clientInfo: " +
         (clientInfo_ ? clientInfo_->description() : std::string("(null)")) + "\n}";
}

// call_once makes repeated calls, from any thread, register ClientInfo and this class exactly
// once.
void ZVLLogRequestContext::registerArchivableClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    PBRegisterArchivableMessageClass<ClientInfo>();
    platform::registerArchivableClass<ZVLLogRequestContext>(
        kClassName,
        [](const ZVLLogRequestContext& context, platform::KeyedEncoder& encoder) { context.encodeWithCoder(encoder); },
        [](platform::KeyedDecoder& decoder) { return initWithCoder(decoder); });
  });
}

void ZVLLogRequestContext::encodeWithCoder(platform::KeyedEncoder& encoder) const {
  encoder.encodeString(account_, kAccountKey);
  encoder.encodeInt64(logSource_, kLogSourceKey);
  encoder.encodeString(pseudonymousID_, kPseudonymousIDKey);
  std::optional<platform::ArchiveObject> info;
  if (clientInfo_) info = platform::ArchiveObject::object(clientInfo_);
  encoder.encodeObject(info, kClientInfoKey);
}

// Returns nullptr if the decoder failed, if the account is missing, or if the source lies outside
// int32 (2^31, for example). A missing source becomes 0, and the client info may be null.
std::shared_ptr<ZVLLogRequestContext> ZVLLogRequestContext::initWithCoder(platform::KeyedDecoder& decoder) {
  std::optional<std::string> account = decoder.decodeStringForKey(kAccountKey);
  std::optional<std::int64_t> logSource = decoder.decodeInt64ForKey(kLogSourceKey);
  std::optional<std::string> pseudonymousID = decoder.decodeStringForKey(kPseudonymousIDKey);
  std::shared_ptr<ClientInfo> clientInfo = decoder.decodeObjectOfClass<ClientInfo>("ClientInfo", kClientInfoKey);
  if (decoder.failed() || !account) return nullptr;
  if (logSource && (*logSource < INT32_MIN || *logSource > INT32_MAX)) return nullptr;
  return std::make_shared<ZVLLogRequestContext>(std::move(*account), static_cast<std::int32_t>(logSource.value_or(0)),
                                                std::move(pseudonymousID), std::move(clientInfo));
}
