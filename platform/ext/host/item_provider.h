// Item providers: one shared item (a web address, a file, an image, a text) offered under one or
// more type identifiers, loaded on request, asynchronously, as the kind of value the caller wants.
//
// Threads: make and register on any thread before handing the provider out; queries from any
// thread. A load runs its loader and the coercion on the provider's load queue (a global
// concurrent queue unless set), never on the calling thread, and calls the completion there:
// callers that touch main-thread state move to the main queue themselves. A missing, unreadable,
// undecodable, oversized or special file (FIFO, device, folder) is an error value in the
// completion, never a crash or a wait.
//
// Ownership: held by std::shared_ptr (make it with std::make_shared or the makers below); a pending
// load keeps its provider alive until its completion has run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/base/executor.h"
#include "platform/base/url.h"
#include "platform/ui/image/ui_image.h"

namespace platform {

// Errors of loading an item.
inline constexpr const char* kItemProviderErrorDomain = "NSItemProviderErrorDomain";
enum ItemProviderErrorCode : std::int64_t {
  kItemProviderItemUnavailableError = -1000,      // no item of that type, or its source is gone
  kItemProviderUnexpectedValueClassError = -1100,  // the loader gave a value the provider cannot use
  kItemProviderUnavailableCoercionError = -1200,   // the item cannot become the kind asked for
};

// The largest shared file an item is read from (64 MiB); a larger one is an unavailable item.
inline constexpr std::uint64_t kItemProviderMaximumFileSize = std::uint64_t{64} << 20;

// The kinds of value a loaded item can be handed over as.
enum class ItemValueKind { Url, Text, Image, Data };

// A loaded item, as the kind asked for: a URL, a UTF-8 text, an image or raw bytes.
using ProvidedItem = std::variant<Url, std::string, ui::UiImage, Bytes>;

class ItemProvider : public std::enable_shared_from_this<ItemProvider> {
 public:
  // Gives the item in its natural form; runs on the load queue. An error ends the load with it.
  using Loader = std::function<Expected<ProvidedItem>()>;
  using CompletionHandler = std::function<void(Expected<ProvidedItem> item)>;

  // A provider with nothing registered.
  ItemProvider();

  // A web address under "public.url" (a file URL given here is offered as a file, as withFile).
  static std::shared_ptr<ItemProvider> withURL(const Url& url);
  // A file under "public.file-url" and its content's type by name (public.jpeg, public.png,
  // public.plain-text, else public.data). The file is read only when an item is loaded.
  static std::shared_ptr<ItemProvider> withFile(const std::filesystem::path& file);
  // A text under "public.plain-text".
  static std::shared_ptr<ItemProvider> withText(std::string text);
  // An image in memory under "public.png".
  static std::shared_ptr<ItemProvider> withImage(ui::UiImage image);

  // Offers an item under `typeIdentifier`, in registration order; registering a type again
  // replaces its loader.
  void registerItem(std::string typeIdentifier, Loader loader);

  // The registered types, in registration order.
  std::vector<std::string> registeredTypeIdentifiers() const;
  // Whether a registered type is `typeIdentifier` or one of its kinds.
  bool hasItemConformingToTypeIdentifier(std::string_view typeIdentifier) const;

  // Loads the first registered item that conforms to `typeIdentifier` and hands it over as `kind`:
  // a file URL becomes its file's image, text or bytes; a text becomes a URL when it parses as one;
  // an image becomes PNG bytes. No such item, or no such coercion, is an error value.
  void loadItem(std::string_view typeIdentifier, ItemValueKind kind, CompletionHandler completion);

  // Where loads run; a global concurrent queue unless set.
  void setLoadQueue(std::shared_ptr<Executor> queue);

 private:
  struct Registration {
    std::string type;
    Loader loader;
  };

  mutable std::mutex mutex_;
  std::vector<Registration> registrations_;
  std::shared_ptr<Executor> loadQueue_;
};

}  // namespace platform
