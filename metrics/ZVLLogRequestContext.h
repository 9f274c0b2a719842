// The request context of queued events: the account, log source, pseudonymous id and client
// description that one upload carries. Events of equal contexts share a queue directory named by
// the context's MD5 digest; the directory's "context" file holds the context as a keyed archive.
//
// Immutable: any thread may read a context; copies share it. The client info is copied in and
// never changed afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "event_log.pb.h"
#include "platform/base/bytes.h"
#include "platform/base/keyed_archive.h"

class ZVLLogRequestContext {
 public:
  static constexpr const char* kClassName = "ZVLLogRequestContext";

  // initWithAccount:logSource:pseudonymousID:clientInfo: (the client info is copied).
  static std::shared_ptr<const ZVLLogRequestContext> make(std::string account, std::int32_t logSource,
                                                          std::optional<std::string> pseudonymousID,
                                                          const std::shared_ptr<const ClientInfo>& clientInfo);

  const std::string& account() const { return account_; }
  std::int32_t logSource() const { return logSource_; }
  const std::optional<std::string>& pseudonymousID() const { return pseudonymousID_; }
  // Nothing when the context has none.
  const std::shared_ptr<const ClientInfo>& clientInfo() const { return clientInfo_; }

  // MD5 of account bytes, the log source as 4 little-endian bytes, the pseudonymous id's bytes and
  // the client info's serialised bytes (absent parts add nothing).
  platform::Bytes md5hash() const;
  // The digest as 32 lower-case hexadecimal digits: the queue directory's name.
  std::string hashForFilePath() const;

  // Same account, source, pseudonymous id and client info (message equality).
  bool isEqual(const ZVLLogRequestContext& other) const;
  bool operator==(const ZVLLogRequestContext& other) const { return isEqual(other); }
  // (hash(account) * 31 + logSource) * 31 + hash(pseudonymousID), wrapping; the client info does
  // not enter it.
  std::uint64_t hash() const;
  std::string description() const;

  static bool supportsSecureCoding() { return true; }
  // Makes the class (and ClientInfo) archivable; safe to call more than once, from any thread.
  static void registerArchivableClass();
  void encodeWithCoder(platform::KeyedEncoder& encoder) const;
  // Nothing when a key holds a value of another type or the account is missing.
  static std::shared_ptr<ZVLLogRequestContext> initWithCoder(platform::KeyedDecoder& decoder);

  ZVLLogRequestContext(std::string account, std::int32_t logSource, std::optional<std::string> pseudonymousID,
                       std::shared_ptr<const ClientInfo> clientInfo);

 private:
  std::string account_;
  std::int32_t logSource_;
  std::optional<std::string> pseudonymousID_;
  std::shared_ptr<const ClientInfo> clientInfo_;
};

// Hash and equality of shared contexts by value, for maps keyed by context.
struct ZVLLogRequestContextHash {
  std::size_t operator()(const std::shared_ptr<const ZVLLogRequestContext>& context) const {
    return static_cast<std::size_t>(context->hash());
  }
};
struct ZVLLogRequestContextEqual {
  bool operator()(const std::shared_ptr<const ZVLLogRequestContext>& a,
                  const std::shared_ptr<const ZVLLogRequestContext>& b) const {
    return a->isEqual(*b);
  }
};
