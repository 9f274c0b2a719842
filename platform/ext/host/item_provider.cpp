// Item providers: registration, conformance queries, and loads on the load queue with the
// coercion of an item's natural form to the kind the caller asked for.
#include "platform/ext/host/item_provider.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/base/file_io.h"
#include "platform/base/utf.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/ext/host/type_identifiers.h"

namespace platform {
namespace {

// Wraps a lower-level error, when given, under kUnderlyingErrorKey, so the caller sees both the
// provider's reason and its cause.
Error providerError(ItemProviderErrorCode code, std::string description,
                    std::optional<Error> underlying = std::nullopt) {
  Error error = Error::withDescription(kItemProviderErrorDomain, code, std::move(description));
  if (underlying) error.mutableUserInfo()[kUnderlyingErrorKey] = std::move(*underlying);
  return error;
}

const char* kindName(ItemValueKind kind) {
  switch (kind) {
    case ItemValueKind::Url: return "a URL";
    case ItemValueKind::Text: return "a text";
    case ItemValueKind::Image: return "an image";
    case ItemValueKind::Data: return "data";
  }
  // Reached only for a kind outside the four cases above.
  return "a value";
}

Error cannotCoerce(const char* from, ItemValueKind to) {
  return providerError(kItemProviderUnavailableCoercionError,
                       std::string("The item (") + from + ") cannot be loaded as " + kindName(to) + ".");
}

Error unavailableFile(const std::filesystem::path& file, const std::string& why,
                      std::optional<Error> underlying = std::nullopt) {
  return providerError(kItemProviderItemUnavailableError, "The file \"" + file.filename().string() + "\" " + why,
                       std::move(underlying));
}

// The bytes of a shared file. Only a regular file of at most kItemProviderMaximumFileSize bytes is
// read; a missing, unreadable, special (FIFO, device, socket, folder) or oversized file makes the
// item unavailable. The type is checked before the open and again on the open descriptor, and the
// open never waits (O_NONBLOCK), so a FIFO put in the file's place meanwhile cannot hold the queue.
Expected<Bytes> readSharedFile(const std::filesystem::path& file) {
  struct stat named {};
  // The path is examined first, without opening it, so a FIFO or device is refused before any
  // open.
  if (::stat(file.c_str(), &named) != 0) {
    return unavailableFile(file, "could not be read.", posixError(errno, "stat", file));
  }
  if (!S_ISREG(named.st_mode)) return unavailableFile(file, "is not a regular file.");
  if (static_cast<std::uint64_t>(named.st_size) > kItemProviderMaximumFileSize) {
    return unavailableFile(file, "is larger than " + std::to_string(kItemProviderMaximumFileSize) + " bytes.");
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return unavailableFile(file, "could not be read.", posixError(errno, "open", file));
  struct stat opened {};
  // Matching device and inode shows that the descriptor refers to the same file that was checked.
  // A file swapped in after the stat is refused even when it is also regular.
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
      opened.st_ino != named.st_ino) {
    ::close(fd);
    return unavailableFile(file, "changed while it was opened.");
  }
  // One byte past the bound tells a file that grew since the check.
  Bytes bytes;
  // For example, a 100-byte file gets a 101-byte buffer. The first pread returns 100, the next
  // returns 0 at offset 100, and the loop ends at 100. If the file had grown, the buffer would
  // fill exactly and be grown below.
  bytes.resize(static_cast<std::size_t>(opened.st_size) + 1);
  std::size_t total = 0;
  while (total < bytes.size()) {
    // pread with an explicit offset leaves the descriptor's position unused.
    const ssize_t got = ::pread(fd, bytes.data() + total, bytes.size() - total, static_cast<off_t>(total));
    // A read interrupted by a signal is retried with the same offset.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      return unavailableFile(file, "could not be read.", posixError(error, "read", file));
    }
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
    // Because the buffer never exceeds the maximum plus one, a file that grows past the bound is
    // caught as soon as one byte too many is read.
    if (total > kItemProviderMaximumFileSize) {
      ::close(fd);
      return unavailableFile(file, "is larger than " + std::to_string(kItemProviderMaximumFileSize) + " bytes.");
    }
    // A full buffer doubles, capped at one byte past the maximum. For example, 101 filled bytes
    // grow to 202.
    if (total == bytes.size()) bytes.resize(std::min<std::size_t>(total * 2, kItemProviderMaximumFileSize + 1));
  }
  ::close(fd);
  // Trims the spare capacity so only the bytes actually read are returned.
  bytes.resize(total);
  return bytes;
}

Expected<ProvidedItem> imageFromBytes(const Bytes& bytes, const std::string& what) {
  auto image = ui::UiImage::fromData(bytes);
  if (!image.ok()) {
    // The decoder's own error is kept as the underlying cause.
    return providerError(kItemProviderUnavailableCoercionError, what + " is not an image that can be read.",
                         image.error());
  }
  return ProvidedItem{std::move(image).value()};
}

Expected<ProvidedItem> textFromBytes(Bytes bytes, const std::string& what) {
  std::string text(bytes.begin(), bytes.end());
  // The bytes are checked for UTF-8 as a whole, so a single invalid sequence rejects the whole
  // text.
  if (!isValidUtf8(text)) {
    return providerError(kItemProviderUnavailableCoercionError, what + " is not UTF-8 text.");
  }
  return ProvidedItem{std::move(text)};
}

Expected<ProvidedItem> coerceUrl(const Url& url, ItemValueKind kind) {
  // A URL asked for as a URL is returned unchanged, and a file URL is not read here.
  if (kind == ItemValueKind::Url) return ProvidedItem{url};
  if (!url.isFileUrl()) {
    // A web address turns into text as its absolute string. It cannot become an image or data,
    // because nothing is fetched.
    if (kind == ItemValueKind::Text) return ProvidedItem{url.absoluteString()};
    return cannotCoerce("a web address", kind);
  }
  auto path = url.filePath();
  if (!path) {
    return providerError(kItemProviderItemUnavailableError, "The file URL names no file on this machine.");
  }
  // The file is read once on the load queue, and its bytes are then decoded into the kind asked
  // for.
  auto bytes = readSharedFile(*path);
  if (!bytes.ok()) return bytes.error();
  const std::string what = "The file \"" + path->filename().string() + "\"";
  switch (kind) {
    case ItemValueKind::Image: return imageFromBytes(*bytes, what);
    case ItemValueKind::Text: return textFromBytes(std::move(bytes).value(), what);
    case ItemValueKind::Data: return ProvidedItem{std::move(bytes).value()};
    case ItemValueKind::Url: break;
  }
  return ProvidedItem{url};
}

Expected<ProvidedItem> coerceText(std::string text, ItemValueKind kind) {
  switch (kind) {
    case ItemValueKind::Text: return ProvidedItem{std::move(text)};
    // Data from text is the text's own bytes, copied verbatim.
    case ItemValueKind::Data: return ProvidedItem{Bytes(text.begin(), text.end())};
    case ItemValueKind::Url:
      // Only a text that parses and has a scheme becomes a URL.
      if (auto url = Url::parse(text); url && url->hasScheme()) return ProvidedItem{*url};
      return cannotCoerce("a text that is not a URL", kind);
    case ItemValueKind::Image: break;
  }
  return cannotCoerce("a text", kind);
}

Expected<ProvidedItem> coerceImage(ui::UiImage image, ItemValueKind kind) {
  if (kind == ItemValueKind::Image) return ProvidedItem{std::move(image)};
  if (kind == ItemValueKind::Data) {
    // Data from an image is its bitmap encoded as PNG.
    auto png = image.bitmap()->pngData();
    if (!png.ok()) return providerError(kItemProviderUnavailableCoercionError, "The image could not be encoded.", png.error());
    return ProvidedItem{std::move(png).value()};
  }
  return cannotCoerce("an image", kind);
}

Expected<ProvidedItem> coerceData(Bytes bytes, ItemValueKind kind) {
  switch (kind) {
    case ItemValueKind::Data: return ProvidedItem{std::move(bytes)};
    // Raw data can be decoded as an image or validated as UTF-8 text, but it is never taken as a
    // URL.
    case ItemValueKind::Image: return imageFromBytes(bytes, "The data");
    case ItemValueKind::Text: return textFromBytes(std::move(bytes), "The data");
    case ItemValueKind::Url: break;
  }
  return cannotCoerce("data", kind);
}

Expected<ProvidedItem> coerce(ProvidedItem item, ItemValueKind kind) {
  // The item's alternative selects the coercion. Any item that is not a URL, a text or an image is
  // taken as Bytes.
  if (auto* url = std::get_if<Url>(&item)) return coerceUrl(*url, kind);
  if (auto* text = std::get_if<std::string>(&item)) return coerceText(std::move(*text), kind);
  if (auto* image = std::get_if<ui::UiImage>(&item)) return coerceImage(std::move(*image), kind);
  return coerceData(std::move(std::get<Bytes>(item)), kind);
}

}  // namespace

ItemProvider::ItemProvider() = default;

std::shared_ptr<ItemProvider> ItemProvider::withURL(const Url& url) {
  // A file URL with a local path becomes a file provider, so it advertises the file's own type as
  // well as the file-URL type. Other URLs register only the URL type.
  if (url.isFileUrl()) {
    if (auto path = url.filePath()) return withFile(*path);
  }
  auto provider = std::make_shared<ItemProvider>();
  provider->registerItem(kTypeIdentifierURL, [url] { return Expected<ProvidedItem>(ProvidedItem{url}); });
  return provider;
}

std::shared_ptr<ItemProvider> ItemProvider::withFile(const std::filesystem::path& file) {
  auto provider = std::make_shared<ItemProvider>();
  const Url url = Url::fileUrl(file);
  // Both registrations share one loader that yields the file URL, not its bytes. Reading happens
  // only when a load coerces it to data, text or an image.
  auto loader = [url] { return Expected<ProvidedItem>(ProvidedItem{url}); };
  provider->registerItem(typeIdentifierForFile(file), loader);
  provider->registerItem(kTypeIdentifierFileURL, loader);
  return provider;
}

std::shared_ptr<ItemProvider> ItemProvider::withText(std::string text) {
  auto provider = std::make_shared<ItemProvider>();
  provider->registerItem(kTypeIdentifierPlainText,
                         [text = std::move(text)] { return Expected<ProvidedItem>(ProvidedItem{text}); });
  return provider;
}

std::shared_ptr<ItemProvider> ItemProvider::withImage(ui::UiImage image) {
  auto provider = std::make_shared<ItemProvider>();
  // The image is held as an image under the PNG type; PNG bytes exist only after a load asks for
  // data.
  provider->registerItem(kTypeIdentifierPNG,
                         [image = std::move(image)] { return Expected<ProvidedItem>(ProvidedItem{image}); });
  return provider;
}

void ItemProvider::registerItem(std::string typeIdentifier, Loader loader) {
  std::lock_guard lock(mutex_);
  // Re-registering a type replaces its loader in place and keeps its position. Order matters,
  // because loadItem uses the first registration that conforms.
  for (auto& registration : registrations_) {
    if (registration.type == typeIdentifier) {
      registration.loader = std::move(loader);
      return;
    }
  }
  registrations_.push_back({std::move(typeIdentifier), std::move(loader)});
}

std::vector<std::string> ItemProvider::registeredTypeIdentifiers() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> types;
  types.reserve(registrations_.size());
  for (const auto& registration : registrations_) types.push_back(registration.type);
  return types;
}

bool ItemProvider::hasItemConformingToTypeIdentifier(std::string_view typeIdentifier) const {
  std::lock_guard lock(mutex_);
  for (const auto& registration : registrations_) {
    // Asks whether a registered type conforms to the requested one, so a provider registered with
    // a specific type also answers for a more general type that it conforms to.
    if (typeConformsTo(registration.type, typeIdentifier)) return true;
  }
  return false;
}

void ItemProvider::setLoadQueue(std::shared_ptr<Executor> queue) {
  std::lock_guard lock(mutex_);
  loadQueue_ = std::move(queue);
}

void ItemProvider::loadItem(std::string_view typeIdentifier, ItemValueKind kind, CompletionHandler completion) {
  Loader loader;
  std::shared_ptr<Executor> queue;
  {
    std::lock_guard lock(mutex_);
    for (const auto& registration : registrations_) {
      // The first conforming registration wins. For a file provider, the file's own type is
      // checked before the file-URL type.
      if (typeConformsTo(registration.type, typeIdentifier)) {
        loader = registration.loader;
        break;
      }
    }
    // Without a queue set by setLoadQueue, loads run on the global user-initiated queue.
    queue = loadQueue_ ? loadQueue_ : DispatchQueue::global(QualityOfService::UserInitiated);
  }
  std::string type(typeIdentifier);
  // The loader is copied under the lock and run later, outside it. Capturing shared_from_this
  // keeps the provider alive until the block runs, which requires the provider to be owned by a
  // shared_ptr, as every factory above ensures.
  queue->async([self = shared_from_this(), loader = std::move(loader), type = std::move(type), kind,
                completion = std::move(completion)] {
    // Even a type with no registration is reported through the queue, never inside the call.
    if (!loader) {
      if (completion) {
        completion(providerError(kItemProviderItemUnavailableError,
                                 "The item has nothing of the type \"" + type + "\"."));
      }
      return;
    }
    Expected<ProvidedItem> natural = loader();
    // An error from the loader is passed through as is; only a successful value is coerced. The
    // completion runs on the load queue, not on the main thread.
    Expected<ProvidedItem> result =
        natural.ok() ? coerce(std::move(natural).value(), kind) : Expected<ProvidedItem>(natural.error());
    if (completion) completion(std::move(result));
  });
}

}  // namespace platform
