// The restoration coder: keyed values in a keyed archive whose root is a dictionary. A view
// controller is written as the array of its path's identifiers, the only array a coder writes.
#include "platform/ui/controller/state_restoration.h"

#include "platform/ui/controller/view_controller.h"

namespace platform::ui {

// Walks outwards, putting each identifier at the front and moving to the parent, else to the
// presenting controller. Example: "detail" inside "nav", with "nav" presented by "root", gives
// ["root", "nav", "detail"]. A missing identifier anywhere gives nothing.
std::optional<RestorationIdentifierPath> restorationIdentifierPath(const ViewController& controller) {
  RestorationIdentifierPath path;
  // Holds the next controller alive while `c` points at it; the accessors answer shared pointers.
  std::shared_ptr<ViewController> hold;
  for (const ViewController* c = &controller; c; c = hold.get()) {
    if (!c->restorationIdentifier()) return std::nullopt;
    path.insert(path.begin(), *c->restorationIdentifier());
    hold = c->parentViewController();
    if (!hold) hold = c->presentingViewController();
  }
  return path;
}

Expected<RestorationCoder> RestorationCoder::fromArchivedData(std::span<const std::uint8_t> data, Resolver resolver) {
  // Decoding allows only dictionaries, arrays, strings and numbers; any other class in the data
  // makes this fail with the archive's error.
  auto root = unarchivedObject(data, {kArchiveDictionaryClass, kArchiveArrayClass, kArchiveStringClass,
                                      kArchiveNumberClass});
  if (!root) return root.error();
  const auto* values = root->asDictionary();
  if (!values)
    return Error::withDescription(kKeyedArchiveErrorDomain, kKeyedArchiveTypeMismatchError,
                                  "The archive's root is not a dictionary of restorable state.");
  RestorationCoder coder;
  coder.values_ = *values;
  coder.resolver_ = std::move(resolver);
  return coder;
}

void RestorationCoder::put(std::string_view key, ArchiveObject value) {
  // A later write under the same key replaces the earlier value.
  values_.insert_or_assign(std::string(key), std::move(value));
}

void RestorationCoder::encodeViewController(const std::shared_ptr<ViewController>& controller, std::string_view key) {
  if (!controller) return;
  auto path = restorationIdentifierPath(*controller);
  // An unrestorable controller writes nothing, so an earlier value under the key stays.
  if (!path) return;
  ArchiveObject::Array identifiers;
  for (auto& identifier : *path) identifiers.emplace_back(std::move(identifier));
  put(key, ArchiveObject(std::move(identifiers)));
}

void RestorationCoder::encodeBool(bool value, std::string_view key) { put(key, ArchiveObject(value)); }
void RestorationCoder::encodeInt64(std::int64_t value, std::string_view key) { put(key, ArchiveObject(value)); }
void RestorationCoder::encodeDouble(double value, std::string_view key) { put(key, ArchiveObject(value)); }
void RestorationCoder::encodeString(const std::string& value, std::string_view key) { put(key, ArchiveObject(value)); }

Expected<Bytes> RestorationCoder::archivedData() const { return platform::archivedData(ArchiveObject(values_)); }

const ArchiveObject* RestorationCoder::find(std::string_view key) const {
  auto found = values_.find(key);
  return found == values_.end() ? nullptr : &found->second;
}

bool RestorationCoder::containsValueForKey(std::string_view key) const { return find(key) != nullptr; }

std::shared_ptr<ViewController> RestorationCoder::decodeViewControllerForKey(std::string_view key) const {
  const ArchiveObject* value = find(key);
  const auto* identifiers = value ? value->asArray() : nullptr;
  // A value that is not an array, an empty array or a coder without a resolver reads as null.
  if (!identifiers || identifiers->empty() || !resolver_) return nullptr;
  RestorationIdentifierPath path;
  for (const auto& identifier : *identifiers) {
    const std::string* text = identifier.asString();
    // One element that is not a string makes the whole reference read as null.
    if (!text) return nullptr;
    path.push_back(*text);
  }
  return resolver_(path);
}

std::optional<bool> RestorationCoder::decodeBoolForKey(std::string_view key) const {
  const ArchiveObject* value = find(key);
  return value ? value->asBoolean() : std::nullopt;
}

std::optional<std::int64_t> RestorationCoder::decodeInt64ForKey(std::string_view key) const {
  const ArchiveObject* value = find(key);
  return value ? value->asInteger() : std::nullopt;
}

std::optional<double> RestorationCoder::decodeDoubleForKey(std::string_view key) const {
  const ArchiveObject* value = find(key);
  if (!value) return std::nullopt;
  if (auto real = value->asReal()) return real;
  // An integer is widened to a double, so a value written with encodeInt64 also reads here.
  if (auto integer = value->asInteger()) return static_cast<double>(*integer);
  return std::nullopt;
}

std::optional<std::string> RestorationCoder::decodeStringForKey(std::string_view key) const {
  const ArchiveObject* value = find(key);
  const std::string* text = value ? value->asString() : nullptr;
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace platform::ui
