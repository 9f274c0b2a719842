// The sign-in library's user-visible texts, from the strings table "SSOAuth" of the resource bundle
// "SSOAuth.bundle" that ships in the program's bundle. Texts are addressed by a string id (0 to 54,
// the indices of kSSOAuthStringTable); a text the bundle lacks is its key.
//
// Threads: the shared instance is made once, thread-safely; lookups hold no other state and may run
// on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Bundle;
}

// The string ids the library uses by name.
enum SSOStringID : std::int32_t {
  SSOStringIDErrorKeychain = 43,
  SSOStringIDErrorUnexpectedResponse = 48,
};

// String id -> key in the table "SSOAuth".
extern const std::array<const char*, 55> kSSOAuthStringTable;

class SSOResources {
 public:
  // resources: made on first use with the bundle name "SSOAuth".
  static const std::shared_ptr<SSOResources>& resources();
  // The bundles searched for the resource bundle, in order: the bundle that holds this library's
  // code, then the main bundle. Both are the program's bundle here, as the library is linked into
  // the program (so the main bundle's setting is followed on each call).
  static std::vector<std::shared_ptr<platform::Bundle>> bundleSearchOrder();

  SSOResources();

  const std::optional<std::string>& bundleName() const { return bundleName_; }
  // Finds the resource bundle "<name>.bundle" in the search order; without one, or with no name,
  // the main bundle.
  void setBundleName(std::optional<std::string> name);
  const std::shared_ptr<platform::Bundle>& bundle() const { return bundle_; }
  void setBundle(std::shared_ptr<platform::Bundle> bundle) { bundle_ = std::move(bundle); }
  const std::optional<std::string>& fullBundleName() const { return fullBundleName_; }
  void setFullBundleName(std::optional<std::string> name) { fullBundleName_ = std::move(name); }

  // The text for the id in the table "SSOAuth", with the key as fallback; the key without a
  // bundle. An id outside the table gives the empty text.
  std::string stringForID(std::int32_t stringID) const;

 private:
  std::optional<std::string> bundleName_;
  std::shared_ptr<platform::Bundle> bundle_;
  std::optional<std::string> fullBundleName_;
};

// stringForID: of the shared instance.
std::string SSOLocalizedString(std::int32_t stringID);
