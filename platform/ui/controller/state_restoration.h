// State restoration: a view controller writes what it needs to come back as it was into a coder
// (ViewController::encodeRestorableState) and reads it back into a new controller of its kind
// (ViewController::decodeRestorableState).
//
// A coder is a set of keyed values: plain values (booleans, integers, reals, texts), and other view
// controllers, written as references by their restoration identifier path: the restoration
// identifiers of the controller and of each controller it lives in (its parent, else the controller
// presenting it), outermost first. A controller without a complete path is not restorable and is not
// written. Reading a reference asks the coder's resolver for the controller restored for that path:
// the application's part of restoration, which makes or finds the controllers.
//
// The bytes are a keyed archive. Reading them checks the archive and the type of every value:
// damaged data is an error, and a value of another type than asked for reads as absent.
//
// Main thread only (the resolver runs on the calling thread). A coder is a plain value.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/base/keyed_archive.h"

namespace platform::ui {

class ViewController;

using RestorationIdentifierPath = std::vector<std::string>;

// The path of `controller` (see above); nothing when it or a controller it lives in has no
// restoration identifier.
std::optional<RestorationIdentifierPath> restorationIdentifierPath(const ViewController& controller);

class RestorationCoder {
 public:
  // Answers the controller restored for a path, or null when there is none.
  using Resolver = std::function<std::shared_ptr<ViewController>(const RestorationIdentifierPath& path)>;

  // An empty coder, to write into.
  RestorationCoder() = default;
  // The values of `data`, as archivedData() wrote them; references resolved by `resolver`.
  static Expected<RestorationCoder> fromArchivedData(std::span<const std::uint8_t> data, Resolver resolver);

  // --- Writing (a value replaces any other under its key) -------------------------------------
  // Writes nothing for null or for a controller that is not restorable.
  void encodeViewController(const std::shared_ptr<ViewController>& controller, std::string_view key);
  void encodeBool(bool value, std::string_view key);
  void encodeInt64(std::int64_t value, std::string_view key);
  void encodeDouble(double value, std::string_view key);
  void encodeString(const std::string& value, std::string_view key);
  Expected<Bytes> archivedData() const;

  // --- Reading (nothing when the key is absent or holds another type) ---------------------------
  bool containsValueForKey(std::string_view key) const;
  // Also null when the resolver knows no controller for the path, or there is no resolver.
  std::shared_ptr<ViewController> decodeViewControllerForKey(std::string_view key) const;
  std::optional<bool> decodeBoolForKey(std::string_view key) const;
  std::optional<std::int64_t> decodeInt64ForKey(std::string_view key) const;
  // Integers read as reals too.
  std::optional<double> decodeDoubleForKey(std::string_view key) const;
  std::optional<std::string> decodeStringForKey(std::string_view key) const;

 private:
  const ArchiveObject* find(std::string_view key) const;
  void put(std::string_view key, ArchiveObject value);

  ArchiveObject::Dictionary values_;
  Resolver resolver_;
};

}  // namespace platform::ui
