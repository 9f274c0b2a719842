/*
 * Keeps the single SQLite store a coordinator may hold and moves it between files. Every method
 * that reads or changes store_ takes mutex_ first, so the check for an existing store and the
 * assignment after it happen as one step. PersistentStore wraps a SqliteStore connection together
 * with its path and the options that connection settled on. Its constructor is private, so the
 * coordinator builds it directly. When a migration fails, the coordinator swaps a reopened
 * connection into the same object.
 */
#include "platform/store/persistent_store_coordinator.h"

#include "platform/store/internal/sqlite_store.h"
#include "platform/store/store_error.h"

namespace platform {

PersistentStore::PersistentStore(std::filesystem::path path, StoreOptions options, std::unique_ptr<SqliteStore> impl)
    : path_(std::move(path)), options_(options), impl_(std::move(impl)) {}

PersistentStore::~PersistentStore() = default;

const StoreMetadata& PersistentStore::metadata() const { return impl_->metadata(); }

const std::string& PersistentStore::identifier() const { return impl_->identifier(); }

std::shared_ptr<PersistentStoreCoordinator> PersistentStoreCoordinator::make(
    std::shared_ptr<const ManagedObjectModel> model) {
  // Passkey is private, so only make can build a coordinator, and always inside a shared_ptr,
  // which enable_shared_from_this needs.
  return std::make_shared<PersistentStoreCoordinator>(Passkey{}, std::move(model));
}

PersistentStoreCoordinator::PersistentStoreCoordinator(Passkey, std::shared_ptr<const ManagedObjectModel> model)
    : model_(std::move(model)) {
  PLATFORM_ASSERT(model_ != nullptr, "A coordinator needs a model.");
}

Expected<std::shared_ptr<PersistentStore>> PersistentStoreCoordinator::addSqliteStore(const std::filesystem::path& path,
                                                                                      const StoreOptions& options) {
  // Every metadata, including none for a file about to be created, gets the same options.
  return addSqliteStore(path, [&options](const std::optional<StoreMetadata>&) { return options; });
}

Expected<std::shared_ptr<PersistentStore>> PersistentStoreCoordinator::addSqliteStore(
    const std::filesystem::path& path, const StoreOptionsForMetadata& optionsFor) {
  std::lock_guard lock(mutex_);
  if (store_) return storeError(StoreErrorCode::StoreFailed, "The coordinator already has a store (" + store_->path().string() + ")");
  auto impl = SqliteStore::open(path, model_, optionsFor);
  if (!impl) return impl.error();
  // The options recorded are the ones the opened connection reports, not a guess from the
  // callback, because the callback may be asked twice and its last answer holds.
  const auto options = (*impl)->options();
  store_ = std::shared_ptr<PersistentStore>(new PersistentStore(path, options, std::move(*impl)));
  return store_;
}

Expected<StoreMetadata> PersistentStoreCoordinator::metadataForStore(const std::filesystem::path& path) {
  return SqliteStore::readMetadata(path);
}

namespace {

const char* const kCompanions[] = {"", "-wal", "-shm"};

std::filesystem::path withSuffix(const std::filesystem::path& path, const char* suffix) {
  return std::filesystem::path(path.string() + suffix);
}

StoreOptionsForMetadata fixedOptions(StoreOptions options) {
  return [options](const std::optional<StoreMetadata>&) { return options; };
}

// Moves a file, copying across file systems.
bool moveFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  if (!ec) return true;
  // Only a cross-device rename falls back to copy and delete; any other rename error fails at
  // once. A failed copy removes whatever part of the target was written.
  if (ec != std::errc::cross_device_link) return false;
  if (!std::filesystem::copy_file(from, to, ec) || ec) {
    std::filesystem::remove(to, ec);
    return false;
  }
  std::filesystem::remove(from, ec);
  return true;
}

}  // namespace

Expected<std::shared_ptr<PersistentStore>> PersistentStoreCoordinator::migratePersistentStore(
    const std::shared_ptr<PersistentStore>& store, const std::filesystem::path& newPath) {
  std::lock_guard lock(mutex_);
  if (!store || store != store_) return storeError(StoreErrorCode::NoStore, "The store does not belong to this coordinator");
  std::error_code ec;
  // All three destination names are checked before anything is closed, so a clash fails without
  // touching the open store.
  for (const char* suffix : kCompanions)
    if (std::filesystem::exists(withSuffix(newPath, suffix), ec))
      return storeError(StoreErrorCode::StoreFailed, "A file is in the way at " + withSuffix(newPath, suffix).string());

  const auto oldPath = store->path();
  // The connection is closed before its files are renamed. The moved list records what has gone
  // across, so a failure moves back just those files.
  store->impl_->close();
  std::vector<const char*> moved;
  bool failed = false;
  for (const char* suffix : kCompanions) {
    // A companion missing at the old path is skipped rather than treated as a failure.
    if (!std::filesystem::exists(withSuffix(oldPath, suffix), ec)) continue;
    if (!moveFile(withSuffix(oldPath, suffix), withSuffix(newPath, suffix))) {
      failed = true;
      break;
    }
    moved.push_back(suffix);
  }
  std::optional<Error> error;
  if (!failed) {
    auto impl = SqliteStore::open(newPath, model_, fixedOptions(store->options()));
    if (impl) {
      // A new PersistentStore takes the coordinator's slot. The object the caller passed keeps its
      // old path and the connection closed above.
      store_ = std::shared_ptr<PersistentStore>(new PersistentStore(newPath, store->options(), std::move(*impl)));
      return store_;
    }
    error = impl.error();
  } else {
    error = storeError(StoreErrorCode::StoreFailed, "The store could not be moved to " + newPath.string());
  }
  // Put everything back and reopen the store where it was.
  for (const char* suffix : moved) moveFile(withSuffix(newPath, suffix), withSuffix(oldPath, suffix));
  // Reopening into the same object leaves the caller's PersistentStore and store_ pointing at the
  // old file again. The error returned is the one from the move or the new open, not from this
  // reopen.
  auto reopened = SqliteStore::open(oldPath, model_, fixedOptions(store->options()));
  if (reopened) store->impl_ = std::move(*reopened);
  return *error;
}

void PersistentStoreCoordinator::removePersistentStore(const std::shared_ptr<PersistentStore>& store) {
  std::lock_guard lock(mutex_);
  // A null store, or one that belongs to another coordinator, is ignored.
  if (!store || store != store_) return;
  store_->impl_->close();
  store_.reset();
}

std::shared_ptr<PersistentStore> PersistentStoreCoordinator::store() const {
  std::lock_guard lock(mutex_);
  return store_;
}

}  // namespace platform
