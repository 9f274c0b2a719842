// The writer and reader behind KeyedEncoder and KeyedDecoder.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/keyed_archive.h"

namespace platform::keyed_archive_detail {

inline constexpr const char* kNullObject = "$null";
inline constexpr const char* kClassKey = "$class";
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

// The registered class of that name or C++ type.
std::optional<ArchivableClass> classNamed(std::string_view name);
std::optional<ArchivableClass> classOfType(std::type_index type);

// Coder keys that begin with '$' get one more '$', so that they never clash with "$class".
std::string escapedKey(std::string_view key);

Error archiveError(std::int64_t code, std::string description);

// Builds "$objects": every value is appended once and named by its index (its UID).
class Writer {
 public:
  PropertyList::Uid encode(const ArchiveObject& object);
  // The whole archive with `root` under "root" of "$top", or the first error met while encoding.
  Expected<Bytes> finish(PropertyList::Uid root);

 private:
  PropertyList::Uid append(PropertyList value);
  std::size_t reserve();
  template <class Entries>
  PropertyList::Uid encodeDictionary(const Entries& entries);
  PropertyList::Uid classReference(const std::string& name, const std::vector<std::string>& chain);
  void fail(std::string description);

  PropertyList::Array objects_{PropertyList(kNullObject)};
  std::map<const void*, std::uint64_t> objectReferences_;  // registered objects by identity
  // The registered objects written, kept alive until the end: an object that an encode function
  // made for the moment must not free its address for another object, which would then be
  // written as a reference to it.
  std::vector<std::shared_ptr<void>> retained_;
  std::map<std::string, std::uint64_t, std::less<>> classReferences_;
  std::optional<Error> error_;
  std::size_t depth_ = 0;
};

// Decodes objects of "$objects" by UID, failing for good on the first check that does not hold.
// Registered objects are decoded once, so that shared references give the same object; plain
// values are decoded again at each reference.
class Reader {
 public:
  explicit Reader(const PropertyList::Array& objects) : objects_(objects) {}

  // The object that `reference` names when everything in it is allowed; nothing for "$null".
  std::optional<ArchiveObject> decode(const PropertyList& reference, const std::vector<std::string>& allowed);

  bool failed() const { return error_.has_value(); }
  const std::optional<Error>& error() const { return error_; }
  void fail(std::int64_t code, std::string description);

 private:
  // Counts one more decoded value holding `bytes` of text or data; fails beyond the limits.
  bool charge(std::size_t bytes);

  std::optional<ArchiveObject> decodeIndex(std::uint64_t index, const std::vector<std::string>& allowed);
  std::optional<ArchiveObject> decodeStored(const PropertyList& stored, const std::vector<std::string>& allowed);
  std::optional<ArchiveObject> decodeArray(const PropertyList& stored, const std::vector<std::string>& allowed);
  std::optional<ArchiveObject> decodeDictionary(const PropertyList& stored, const std::vector<std::string>& allowed);
  std::optional<ArchiveObject> decodeRegistered(const PropertyList::Dictionary& stored, const std::string& className);
  // The "$classname" of an archived object, or nothing (after failing) when its class entry is bad.
  std::optional<std::string> classNameOf(const PropertyList::Dictionary& stored);
  bool checkAllowed(const std::vector<std::string>& allowed, const std::string& className);

  const PropertyList::Array& objects_;
  std::map<std::uint64_t, ArchiveObject> decodedObjects_;  // registered objects by index
  std::set<std::uint64_t> inProgress_;
  std::optional<Error> error_;
  std::size_t depth_ = 0;
  std::size_t producedValues_ = 0;
  std::size_t producedBytes_ = 0;
};

}  // namespace platform::keyed_archive_detail
