/*
 * Tests ItemProvider: which type identifiers a provider made from a URL, file, text or image
 * answers to, and what loadItem delivers for each kind of value. Every load goes through the load
 * helper, which waits on the main loop until the completion runs and records the thread it ran on.
 * Files that are missing, damaged, special or too large must end in error values in
 * kItemProviderErrorDomain that name the file, and they must end quickly. The last tests cover
 * loaders that fail, a type registered twice, and a provider released while its load is still
 * queued.
 */
#include "platform/ext/host/item_provider.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/base/file_io.h"
#include "platform/base/tests/test_support.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/ext/host/type_identifiers.h"

namespace platform {
namespace {

using test_support::TempFolder;

// Loads on the provider's queue and waits on the main thread (turning its loop) for the result.
struct LoadResult {
  // Empty until the completion runs, so a load that never finished shows up as nullopt rather than
  // a value.
  std::optional<Expected<ProvidedItem>> item;
  // The thread the completion ran on, so a test can check that it was not the caller's thread.
  std::thread::id thread;
};

LoadResult load(ItemProvider& provider, std::string_view type, ItemValueKind kind) {
  // Shared with the completion so the completion can still write safely if it runs after load has
  // returned.
  auto result = std::make_shared<LoadResult>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  provider.loadItem(type, kind, [result, done](Expected<ProvidedItem> item) {
    result->item.emplace(std::move(item));
    result->thread = std::this_thread::get_id();
    done->store(true);
  });
  // Turns the main loop until the completion has set done; if runMainLoopUntil reports failure,
  // the test fails here and item stays empty.
  EXPECT_TRUE(runMainLoopUntil([&] { return done->load(); }));
  return *result;
}

// A blank image encoded as JPEG, at quality 0.8, so a test can check the decoded pixel size
// against the width and height it asked for.
Bytes jpegOfSize(int width, int height) {
  auto image = Image::blank({width, height});
  return std::move(image->jpegData(0.8)).value();
}

void write(const std::filesystem::path& file, const Bytes& bytes) {
  ASSERT_TRUE(writeFileAtomically(file, bytes).ok());
}

TEST(ItemProvider, WebAddressIsAUrlButNotAFile) {
  // A web address alone registers only public.url, and public.url does not conform to
  // public.file-url or public.image.
  auto provider = ItemProvider::withURL(*Url::parse("https://example.com/page?q=1"));
  EXPECT_EQ(provider->registeredTypeIdentifiers(), std::vector<std::string>{kTypeIdentifierURL});
  EXPECT_TRUE(provider->hasItemConformingToTypeIdentifier(kTypeIdentifierURL));
  EXPECT_FALSE(provider->hasItemConformingToTypeIdentifier(kTypeIdentifierFileURL));
  EXPECT_FALSE(provider->hasItemConformingToTypeIdentifier(kTypeIdentifierImage));

  auto result = load(*provider, kTypeIdentifierURL, ItemValueKind::Url);
  ASSERT_TRUE(result.item->ok());
  EXPECT_EQ(std::get<Url>(result.item->value()).absoluteString(), "https://example.com/page?q=1");
  // Delivered on the provider's queue, not on the caller's (main) thread.
  EXPECT_NE(result.thread, std::this_thread::get_id());
}

// A .jpg file is typed public.jpeg, which conforms to public.image; because it is a file, the
// provider also offers public.file-url, which conforms to public.url.
TEST(ItemProvider, ImageFileIsAFileUrlAndAnImage) {
  TempFolder folder;
  write(folder / "photo.jpg", jpegOfSize(40, 30));
  auto provider = ItemProvider::withFile(folder / "photo.jpg");
  EXPECT_TRUE(provider->hasItemConformingToTypeIdentifier(kTypeIdentifierImage));
  EXPECT_TRUE(provider->hasItemConformingToTypeIdentifier(kTypeIdentifierFileURL));
  EXPECT_TRUE(provider->hasItemConformingToTypeIdentifier(kTypeIdentifierURL));

  auto image = load(*provider, kTypeIdentifierImage, ItemValueKind::Image);
  ASSERT_TRUE(image.item->ok()) << image.item->error().description();
  EXPECT_EQ(std::get<ui::UiImage>(image.item->value()).bitmap()->pixelSize(), (PixelSize{40, 30}));

  auto url = load(*provider, kTypeIdentifierFileURL, ItemValueKind::Url);
  ASSERT_TRUE(url.item->ok());
  EXPECT_EQ(std::get<Url>(url.item->value()).filePath(), folder / "photo.jpg");
}

// A file URL passed to withURL is treated like withFile: the .png name gives public.png along with
// public.file-url.
TEST(ItemProvider, FileUrlGivenAsAUrlIsOfferedAsAFile) {
  TempFolder folder;
  write(folder / "p.png", std::move(Image::blank({2, 2})->pngData()).value());
  auto provider = ItemProvider::withURL(Url::fileUrl(folder / "p.png"));
  EXPECT_TRUE(provider->hasItemConformingToTypeIdentifier(kTypeIdentifierFileURL));
  EXPECT_TRUE(provider->hasItemConformingToTypeIdentifier(kTypeIdentifierPNG));
}

struct BadFileCase {
  const char* name;
  // Each case names a file, optionally writes its content, and gives the value kind to ask for and
  // the error code expected.
  std::optional<Bytes> content;  // nothing: the file does not exist
  ItemValueKind kind;
  std::int64_t code;
};

TEST(ItemProvider, UnusableFilesGiveErrorValues) {
  TempFolder folder;
  const BadFileCase cases[] = {
      {"missing.jpg", std::nullopt, ItemValueKind::Image, kItemProviderItemUnavailableError},
      {"missing.txt", std::nullopt, ItemValueKind::Text, kItemProviderItemUnavailableError},
      {"damaged.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'}, ItemValueKind::Image,
       kItemProviderUnavailableCoercionError},
      {"not-an-image.png", Bytes{'h', 'e', 'l', 'l', 'o'}, ItemValueKind::Image, kItemProviderUnavailableCoercionError},
      {"binary.txt", Bytes{0xC3, 0x28}, ItemValueKind::Text, kItemProviderUnavailableCoercionError},
  };
  for (const auto& c : cases) {
    if (c.content) write(folder / c.name, *c.content);
    auto provider = ItemProvider::withFile(folder / c.name);
    // public.item is the root of the hierarchy (for example jpeg, then image, then data, then
    // item), so every file's type conforms and the failure comes from reading or converting the
    // content.
    auto result = load(*provider, kTypeIdentifierItem, c.kind);
    ASSERT_FALSE(result.item->ok()) << c.name;
    EXPECT_TRUE(result.item->error().is(kItemProviderErrorDomain, c.code)) << result.item->error().description();
    // The message must include the file name so the user can tell which shared file failed.
    EXPECT_NE(result.item->error().localizedDescription().find(c.name), std::string::npos)
        << "the message names the file: " << result.item->error().localizedDescription();
  }
}

TEST(ItemProvider, UnreadableFileGivesAnErrorValue) {
  TempFolder folder;
  write(folder / "plain", jpegOfSize(4, 4));
  // A path through a file: it cannot be looked at (ENOTDIR), whoever runs the test.
  auto result = load(*ItemProvider::withFile(folder / "plain" / "photo.jpg"), kTypeIdentifierImage, ItemValueKind::Image);
  ASSERT_FALSE(result.item->ok());
  EXPECT_TRUE(result.item->error().is(kItemProviderErrorDomain, kItemProviderItemUnavailableError));
  // The file-system failure is kept as the underlying error of the unavailable-item error.
  EXPECT_NE(result.item->error().underlyingError(), nullptr);
}

// Files no image can come from are refused at once, without being opened in a way that waits or
// read into memory: a folder, a FIFO nobody writes to, a link to an endless device and a sparse
// file far past the bound.
TEST(ItemProvider, SpecialAndOversizedFilesAreUnavailableAtOnce) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "folder.jpg");
  ASSERT_EQ(::mkfifo((folder / "fifo.jpg").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder / "zero.jpg");
  {
    const int fd = ::open((folder / "sparse.jpg").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Sets the length to 6 << 30 bytes, which is 6 GiB, without writing any data, so reading it
    // fully would take far too long for the check below.
    ASSERT_EQ(::ftruncate(fd, off_t{6} << 30), 0);
    ::close(fd);
  }
  // One byte over kItemProviderMaximumFileSize checks that the bound is exclusive of anything
  // larger.
  write(folder / "just-over.jpg", Bytes(kItemProviderMaximumFileSize + 1, 0xFF));
  for (const char* name : {"folder.jpg", "fifo.jpg", "zero.jpg", "sparse.jpg", "just-over.jpg"}) {
    const auto started = std::chrono::steady_clock::now();
    auto result = load(*ItemProvider::withFile(folder / name), kTypeIdentifierImage, ItemValueKind::Image);
    // An empty item means the main loop gave up waiting, so the provider blocked on this file.
    ASSERT_TRUE(result.item) << name << " never finished loading";
    ASSERT_FALSE(result.item->ok()) << name;
    EXPECT_TRUE(result.item->error().is(kItemProviderErrorDomain, kItemProviderItemUnavailableError))
        << name << ": " << result.item->error().description();
    EXPECT_NE(result.item->error().localizedDescription().find(name), std::string::npos);
    // Each refusal must come within two seconds, so the file was refused without being opened in a
    // way that waits or read in full.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << name;
  }
}

TEST(ItemProvider, TextCoercions) {
  auto text = ItemProvider::withText("Dinner at eight");
  EXPECT_TRUE(text->hasItemConformingToTypeIdentifier(kTypeIdentifierText));
  EXPECT_FALSE(text->hasItemConformingToTypeIdentifier(kTypeIdentifierURL));
  auto asText = load(*text, kTypeIdentifierText, ItemValueKind::Text);
  ASSERT_TRUE(asText.item->ok());
  EXPECT_EQ(std::get<std::string>(asText.item->value()), "Dinner at eight");
  // Plain text that is not an address cannot be turned into a URL, and the error is a coercion
  // error rather than an unavailable item.
  auto asUrl = load(*text, kTypeIdentifierText, ItemValueKind::Url);
  ASSERT_FALSE(asUrl.item->ok());
  EXPECT_TRUE(asUrl.item->error().is(kItemProviderErrorDomain, kItemProviderUnavailableCoercionError));

  // Text that parses as an address can be loaded as a URL.
  auto address = load(*ItemProvider::withText("https://example.com/a"), kTypeIdentifierText, ItemValueKind::Url);
  ASSERT_TRUE(address.item->ok());
  EXPECT_EQ(std::get<Url>(address.item->value()).host(), "example.com");

  auto web = load(*ItemProvider::withURL(*Url::parse("https://example.com/")), kTypeIdentifierURL, ItemValueKind::Image);
  // Only the failure is checked here, not its code.
  ASSERT_FALSE(web.item->ok()) << "a web address is never downloaded to make an image";
}

TEST(ItemProvider, ImageInMemoryLoadsAsImageOrPngData) {
  auto image = ui::UiImage(std::make_shared<const Image>(std::move(Image::blank({3, 5})).value()));
  auto provider = ItemProvider::withImage(image);
  // An in-memory image asked for as Data comes back as encoded bytes; decoding them must give back
  // the original 3×5 size.
  auto data = load(*provider, kTypeIdentifierImage, ItemValueKind::Data);
  ASSERT_TRUE(data.item->ok());
  auto decoded = Image::decode(std::get<Bytes>(data.item->value()));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->pixelSize(), (PixelSize{3, 5}));
}

TEST(ItemProvider, AbsentTypeAndLoaderErrorsReachTheCompletion) {
  // A provider with nothing registered has no item of any type, so the completion gets the
  // unavailable-item error.
  auto provider = std::make_shared<ItemProvider>();
  auto none = load(*provider, kTypeIdentifierImage, ItemValueKind::Image);
  ASSERT_FALSE(none.item->ok());
  EXPECT_TRUE(none.item->error().is(kItemProviderErrorDomain, kItemProviderItemUnavailableError));

  // A loader's own error reaches the completion with its domain and code unchanged.
  provider->registerItem("com.example.note", [] { return Expected<ProvidedItem>(Error("Example", 7)); });
  auto failed = load(*provider, "com.example.note", ItemValueKind::Text);
  ASSERT_FALSE(failed.item->ok());
  EXPECT_TRUE(failed.item->error().is("Example", 7));
}

TEST(ItemProvider, RegisteringATypeAgainReplacesItsLoader) {
  auto provider = std::make_shared<ItemProvider>();
  // Registered under public.plain-text but loaded as public.text below, which works because
  // plain-text conforms to text.
  provider->registerItem(kTypeIdentifierPlainText, [] { return Expected<ProvidedItem>(ProvidedItem{std::string("old")}); });
  provider->registerItem(kTypeIdentifierPlainText, [] { return Expected<ProvidedItem>(ProvidedItem{std::string("new")}); });
  EXPECT_EQ(provider->registeredTypeIdentifiers().size(), 1u);
  auto result = load(*provider, kTypeIdentifierText, ItemValueKind::Text);
  ASSERT_TRUE(result.item->ok());
  EXPECT_EQ(std::get<std::string>(result.item->value()), "new");
}

// The queue is blocked by a task that spins on gate, so the load is still waiting when the scope
// ends and the last outside reference to the provider is dropped; the completion must still run
// once gate opens.
TEST(ItemProvider, APendingLoadOutlivesTheCallersReference) {
  auto gate = std::make_shared<std::atomic<bool>>(false);
  auto done = std::make_shared<std::atomic<bool>>(false);
  {
    auto provider = ItemProvider::withText("kept");
    auto queue = DispatchQueue::makeSerial("test.item-provider");
    // Submitted before setLoadQueue so that this serial queue runs the spinning task ahead of the
    // load.
    queue->async([gate] {
      while (!gate->load()) std::this_thread::yield();
    });
    provider->setLoadQueue(queue);
    provider->loadItem(kTypeIdentifierText, ItemValueKind::Text, [done](Expected<ProvidedItem> item) {
      EXPECT_TRUE(item.ok());
      done->store(true);
    });
  }
  gate->store(true);
  EXPECT_TRUE(runMainLoopUntil([&] { return done->load(); }));
}

}  // namespace
}  // namespace platform
