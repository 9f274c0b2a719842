#include "Source/Store/NTRBlobStore.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>

#include "fetcher/NFKLogger.h"
#include "platform/base/contained_folder.h"
#include "platform/base/device.h"
#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/image_rows.h"
#include "platform/base/link_reports.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Store/NTRBlobPaths.h"
#include "Source/Store/internal/NTROfAccount.h"
#include "Source/Util/NTRDate.h"
#include "Source/Util/NTRError.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kBlobEntity = "Blob";
constexpr const char* kCompressedFolder = "compressed";
// The reduced copy's shorter side in points.
constexpr double kCompressedShorterSidePoints = 600;

void logDirectoryFailure(const char* function, const platform::Error& error) {
  NFKLogger::sharedLogger()->logFuncError(function, "Failed to create directory with error %@, %@", error,
                                          NTRUserInfoDescription(error));
}

constexpr const char* kEnsureFunction = "-[NTRBlobStore ensureDirectoryExistenceForAccount:]";
constexpr const char* kEnsureCompressedFunction = "-[NTRBlobStore ensureCompressedImagesDirectoryExistenceForAccount:]";

// The account's folder of contents below the container `base`, or of reduced copies with
// `compressed`, made when missing and reached without following a link below `base`: a linked folder
// on the way is not written through. Failures are logged as `function`'s.
platform::Expected<platform::ContainedFolder> accountFolder(const std::string& base, std::string_view accountId,
                                                            bool compressed, const char* function) {
  if (base.empty()) {
    logDirectoryFailure(function, NTRBlobPaths::containerMissingError());
    return NTRBlobPaths::containerMissingError();
  }
  if (!NTRBlobPaths::checkComponent(accountId, function))
    return platform::posixError(EINVAL, "Not one path component:", fs::path(base) / accountId);
  const fs::path relative = compressed ? fs::path(kCompressedFolder) / accountId : fs::path(accountId);
  auto folder = platform::ContainedFolder::make(base, relative);
  if (!folder) logDirectoryFailure(function, folder.error());
  return folder;
}

// "<accountId>/<clientId>" of a checked local path, split.
std::pair<std::string_view, std::string_view> splitLocalPath(std::string_view localPath) {
  const auto slash = localPath.find('/');
  return {localPath.substr(0, slash), localPath.substr(slash + 1)};
}

// The reduced copy's pixels for a picture decoded at `points` (one pixel per point): its shorter
// side brought to 600 points at the screen's scale; nothing when it is small enough as it is.
std::optional<platform::PixelSize> reducedPixelSize(platform::PointSize points, double screenScale) {
  const float factor = static_cast<float>(
      std::max(kCompressedShorterSidePoints / points.width, kCompressedShorterSidePoints / points.height));
  if (factor >= 1.0f) return std::nullopt;
  // The bitmap is w*factor by h*factor points at the main screen's scale, so it has
  // points * screenScale pixels: 4000x3000 becomes 800x600 points, 1600x1200 pixels at scale 2.
  // The single-precision factor is a hair off (0.2f is 0.2000000030); such dust is not a pixel.
  const auto pixels = [&](double sidePoints) {
    return std::max(1, static_cast<int>(std::ceil(sidePoints * factor * screenScale - 1e-3)));
  };
  return platform::PixelSize{pixels(points.width), pixels(points.height)};
}

// Only the small copy is kept, so a large JPEG is decoded at a fraction of its size (never below
// the copy's shorter side in pixels): a 12-megapixel photo needs a quarter of the memory.
platform::ImageDecodeOptions reducedDecodeOptions(double screenScale) {
  const int shorterSidePixels = static_cast<int>(std::ceil(kCompressedShorterSidePoints * screenScale));
  platform::ImageDecodeOptions options;
  options.minimumSize = {shorterSidePixels, shorterSidePixels};
  return options;
}

platform::Error contentsNotStored(const std::string& reason) {
  return NTRError(kNTRErrorBlobContentsNotStored, "The blob's content could not be stored: " + reason);
}

bool isMissing(const platform::Error& error) { return error.is(platform::kPosixErrorDomain, ENOENT); }

// The file at the checked `localPath` below `base` (below its "compressed" folder with `compressed`),
// read through folders opened without following a link below `base`, and not through a link at its
// own name: another program may have put one in place of the file or a folder.
platform::Expected<platform::Bytes> readBlobFile(const std::string& base, std::string_view localPath, bool compressed) {
  const auto [accountId, clientId] = splitLocalPath(localPath);
  const fs::path relative = compressed ? fs::path(kCompressedFolder) / accountId : fs::path(accountId);
  auto folder = platform::ContainedFolder::open(base, relative);
  if (!folder) return folder.error();
  return folder->readFile(clientId, kNTRBlobFileMaximumBytes);
}

// A link refuses every read of its file (each upload pass, each look at the note): it is logged once
// per place and process. A missing file is not worth a line; other failures are logged each time.
void logReadFailure(const char* function, const platform::Error& error) {
  // Never destroyed: a worker may read while the program exits.
  static auto& linkReports = *new platform::LinkReports;
  if (isMissing(error) || !linkReports.isFirstReport(error)) return;
  NFKLogger::sharedLogger()->logFuncError(function, "Failed to read a blob file with error %@, %@", error,
                                          NTRUserInfoDescription(error));
}

// Removes the regular file `name` of the folder at `relative` below `root`, opened without following
// a link below `root`; nothing there is success. Anything else found there (a folder, a link, a
// linked folder on the way) is left in place and reported.
platform::Expected<void> removeRegularFile(const fs::path& root, const fs::path& relative, std::string_view name) {
  auto folder = platform::ContainedFolder::open(root, relative);
  auto removed = folder ? folder->removeFile(name) : platform::Expected<void>(folder.error());
  if (!removed && removed.error().code() == ENOENT) return {};
  return removed;
}

}  // namespace

NTRBlobStore::NTRBlobStore(std::shared_ptr<platform::ManagedObjectContext> context) : context_(std::move(context)) {}

// ---- Folders

std::string NTRBlobStore::blobContentsDirectory() const {
  const auto container = platform::appGroupContainer(platform::kVellAppGroupIdentifier);
  return container ? container->string() : std::string();
}

std::string NTRBlobStore::compressedImagesDirectory() const {
  // No container, no folder: a relative "compressed" would land wherever the program runs.
  const auto base = blobContentsDirectory();
  return base.empty() ? base : (fs::path(base) / kCompressedFolder).string();
}

std::string NTRBlobStore::oldBlobContentsDirectory() const { return platform::documentsDirectory().string(); }

std::string NTRBlobStore::oldCompressedImagesDirectory() const {
  return (fs::path(oldBlobContentsDirectory()) / kCompressedFolder).string();
}

// ---- Queries

std::optional<NTRBlobStore::Blobs> NTRBlobStore::fetchBlobsWithPredicate(
    const std::optional<platform::Predicate>& predicate, const std::vector<platform::SortDescriptor>& sortDescriptors) {
  return fetchBlobs(predicate, sortDescriptors, 0);
}

std::optional<NTRBlobStore::Blobs> NTRBlobStore::fetchBlobs(const std::optional<platform::Predicate>& predicate,
                                                            const std::vector<platform::SortDescriptor>& sortDescriptors,
                                                            std::int64_t limit) {
  platform::FetchRequest request(kBlobEntity);
  if (predicate) request.predicate = *predicate;
  request.sortDescriptors = sortDescriptors;
  if (limit > 0) request.fetchLimit = static_cast<std::size_t>(limit);
  auto blobs = context_->executeFetchRequestAs<NTRBlob>(request);
  if (!blobs) {
    NTRLogFetchFailure("-[NTRBlobStore fetchBlobsWithPredicate:sortDescriptors:]", blobs.error());
    return std::nullopt;
  }
  return std::move(*blobs);
}

std::optional<NTRBlobStore::Blobs> NTRBlobStore::fetchWhere(const char* format,
                                                            std::vector<platform::PredicateArgument> arguments,
                                                            const std::vector<platform::SortDescriptor>& sortDescriptors,
                                                            std::int64_t limit) {
  auto predicate = platform::Predicate::parse(format, std::move(arguments));
  if (!predicate) {
    NTRLogFetchFailure("-[NTRBlobStore fetchBlobsWithPredicate:sortDescriptors:]", predicate.error());
    return std::nullopt;
  }
  return fetchBlobs(*predicate, sortDescriptors, limit);
}

std::shared_ptr<NTRBlob> NTRBlobStore::blobForObjectId(const platform::ObjectId& objectId) {
  if (!objectId) return nullptr;
  auto object = context_->existingObjectWithId(objectId);
  if (!object) return nullptr;
  return std::dynamic_pointer_cast<NTRBlob>(*object);
}

std::optional<NTRBlobStore::Blobs> NTRBlobStore::blobsForIds(const std::optional<std::vector<std::string>>& ids,
                                                             AccountId account) {
  if (!ids || !account) return std::nullopt;
  return ntr_store::ofAccount(fetchWhere(ntr_store::kClientIdInFormat, {*ids}, {}), *account);
}

std::optional<NTRBlobStore::Blobs> NTRBlobStore::blobsForParentIds(
    const std::optional<std::vector<std::string>>& parentIds, AccountId account) {
  if (!account || !parentIds || parentIds->empty()) return std::nullopt;
  return fetchWhere("accountId == %@ && parentId IN %@ && timeDeleted == %@", {*account, *parentIds, NTRDate::emptyDate()},
                    {{"parentId", true}, {"timeCreated", false}, {"sortValue", false}});
}

std::optional<NTRBlobStore::Blobs> NTRBlobStore::dirtyBlobsForAccount(AccountId account) {
  if (!account) return std::nullopt;
  return fetchWhere("accountId == %@ && isDirty == 1", {*account}, {});
}

std::optional<NTRBlobStore::Blobs> NTRBlobStore::dirtyBlobsForAccount(AccountId account, std::int64_t limit) {
  if (!account) return std::nullopt;
  return fetchWhere("accountId == %@ && isDirty == 1", {*account}, {}, limit);
}

std::optional<NTRBlobStore::Blobs> NTRBlobStore::blobsNeedingDownload(AccountId account) {
  if (!account) return std::nullopt;
  return fetchWhere("accountId == %@ && (localPath == nil || localPath == '')", {*account}, {{"sortValue", false}});
}

std::optional<NTRBlobStore::Blobs> NTRBlobStore::blobsNeedingUpload(AccountId account) {
  if (!account) return std::nullopt;
  return fetchWhere(
      "accountId == %@ && (localPath != nil && localPath != '') && (mediaId == nil || mediaId = '') && "
      "(uploadState == %@ || uploadState == %@)",
      {*account, std::int64_t{NTRBlobUploadStateNotUploaded}, std::int64_t{NTRBlobUploadStateFailed}}, {});
}

std::optional<NTRBlobStore::Blobs> NTRBlobStore::blobsWithMediaId(std::string_view mediaId) {
  if (mediaId.empty()) return Blobs{};
  return fetchWhere("mediaId == %@", {mediaId}, {});
}

std::optional<NTRBlobStore::Blobs> NTRBlobStore::blobsWithType(const std::vector<std::string>& types, AccountId account) {
  return fetchWhere("accountId == %@ && blobType in %@", {account, types}, {});
}

std::optional<NTRBlobStore::Blobs> NTRBlobStore::audioBlobsForAccount(AccountId account) {
  return fetchWhere(
      "accountId == %@ && blobType ==[c] %@ && (timeTrashed == nil || timeTrashed == %@) && "
      "(timeDeleted == nil || timeDeleted == %@)",
      {account, kBlobTypeAudio, NTRDate::emptyDate(), NTRDate::emptyDate()}, {});
}

std::optional<NTRBlobStore::Blobs> NTRBlobStore::imageBlobsForAccount(AccountId account) {
  return fetchWhere(
      "accountId == %@ && blobType ==[c] %@ &&(timeTrashed == nil || timeTrashed == %@) && "
      "(timeDeleted == nil || timeDeleted == %@)",
      {account, kBlobTypeImage, NTRDate::emptyDate(), NTRDate::emptyDate()}, {});
}

std::optional<NTRBlobStore::Blobs> NTRBlobStore::blobsMatchingSearch(std::string_view search, AccountId account) {
  return fetchWhere(
      "accountId == %@ && extractedText contains[cd] %@ && (timeTrashed == nil || timeTrashed == %@) && "
      "(timeDeleted == nil || timeDeleted == %@)",
      {account, search, NTRDate::emptyDate(), NTRDate::emptyDate()}, {});
}

// ---- Rows

std::shared_ptr<NTRBlob> NTRBlobStore::createNewBlob() { return context_->insertNewObject<NTRBlob>(kBlobEntity); }

void NTRBlobStore::deleteBlob(const std::shared_ptr<NTRBlob>& blob) {
  if (!blob) return;
  context_->deleteObject(blob);
  deleteBlobContentsForBlob(blob);
}

void NTRBlobStore::deleteEach(const char* format, std::vector<platform::PredicateArgument> arguments) {
  // The result is a copy of its own: deleting does not change what is iterated.
  const auto blobs = fetchWhere(format, std::move(arguments), {});
  if (!blobs) return;
  for (const auto& blob : *blobs) deleteBlob(blob);
}

void NTRBlobStore::deleteBlobsForParentId(std::optional<std::string_view> parentId, AccountId account) {
  deleteEach("accountId == %@ && parentId == %@", {account, parentId});
}

void NTRBlobStore::deleteBlobsForAccount(AccountId account) { deleteEach("accountId == %@", {account}); }

bool NTRBlobStore::checkBlobExistence(const std::shared_ptr<NTRBlob>& blob) {
  if (!blob || !blob->objectId()) return false;
  auto existing = context_->existingObjectWithId(blob->objectId());
  if (!existing) return false;
  // The row may have changed in the store meanwhile; local changes stay on top.
  return static_cast<bool>(context_->refreshObject(blob, true));
}

// ---- Files

bool NTRBlobStore::ensureDirectoryExistenceForAccount(std::string_view accountId) {
  return accountFolder(blobContentsDirectory(), accountId, false, kEnsureFunction).ok();
}

bool NTRBlobStore::ensureCompressedImagesDirectoryExistenceForAccount(std::string_view accountId) {
  return accountFolder(blobContentsDirectory(), accountId, true, kEnsureCompressedFunction).ok();
}

std::optional<std::string> NTRBlobStore::saveContents(const platform::Bytes& contents,
                                                      const std::shared_ptr<NTRBlob>& blob) {
  if (!blob) return std::nullopt;
  auto localPath = writeContents(contents, blob->accountId(), blob->clientId(), blob->blobType());
  if (!localPath) return std::nullopt;
  didWriteContents(blob, *localPath);
  return std::move(*localPath);
}

platform::Expected<std::string> NTRBlobStore::writeContents(const platform::Bytes& contents,
                                                            const std::optional<std::string>& accountId,
                                                            const std::optional<std::string>& clientId,
                                                            const std::optional<std::string>& blobType) {
  auto localPath = writeContentFile(contents, accountId, clientId);
  if (localPath && blobType == kBlobTypeImage) compressImageWithData(contents, *localPath, *accountId);
  return localPath;
}

platform::Expected<std::string> NTRBlobStore::writeImageContents(const platform::Bytes& contents,
                                                                 const platform::Bytes& reducedCopy,
                                                                 const std::optional<std::string>& accountId,
                                                                 const std::optional<std::string>& clientId) {
  constexpr const char* kFunction = "-[NTRBlobStore compressImageWithData:forLocalPath:forAccountId:]";
  auto localPath = writeContentFile(contents, accountId, clientId);
  if (!localPath) return localPath;
  auto folder = accountFolder(blobContentsDirectory(), *accountId, true, kEnsureCompressedFunction);
  if (!folder) return localPath;
  // As a copy made here: a failed write is logged only, and the copy is made again when read.
  if (auto written = folder->writeFileAtomically(*clientId, reducedCopy); !written)
    NFKLogger::sharedLogger()->logFuncError(kFunction, "Failed to write the compressed image with error %@, %@",
                                            written.error(), NTRUserInfoDescription(written.error()));
  return localPath;
}

platform::Expected<std::string> NTRBlobStore::writeContentFile(const platform::Bytes& contents,
                                                               const std::optional<std::string>& accountId,
                                                               const std::optional<std::string>& clientId) {
  constexpr const char* kFunction = "-[NTRBlobStore saveContents:forBlob:]";
  const auto localPath = NTRBlobPaths::makeLocalPath(accountId, clientId, kFunction);
  if (!localPath) return contentsNotStored("its ids are not file names");
  const auto base = blobContentsDirectory();
  if (base.empty()) {
    logDirectoryFailure(kFunction, NTRBlobPaths::containerMissingError());
    return contentsNotStored("the app group container is missing");
  }
  auto folder = accountFolder(base, *accountId, false, kEnsureFunction);
  if (!folder) return contentsNotStored(folder.error().localizedDescription());

  const auto written = folder->writeFileAtomically(*clientId, contents);
  if (!written) {
    // Nothing was stored: the blob must not point at content that is not there.
    NFKLogger::sharedLogger()->logFuncError(kFunction, "Failed to write blob contents with error %@, %@",
                                            written.error(), NTRUserInfoDescription(written.error()));
    return written.error();
  }
  return *localPath;
}

void NTRBlobStore::didWriteContents(const std::shared_ptr<NTRBlob>& blob, const std::string& localPath) {
  if (!blob) return;
  blob->setLocalPath(localPath);
  if (auto delegate = delegate_.lock()) delegate->blobStore(*this, blob);
}

platform::Expected<void> NTRBlobStore::moveFromOldFolder(std::string_view localPath, bool compressed) {
  // Both folders are reached without following a link below their roots: a file is neither taken
  // from nor put into a folder outside them.
  const auto [accountId, clientId] = splitLocalPath(localPath);
  const fs::path relative = compressed ? fs::path(kCompressedFolder) / accountId : fs::path(accountId);
  auto from = platform::ContainedFolder::open(oldBlobContentsDirectory(), relative);
  if (!from) return from.error();
  // Nothing to move makes no folder in the container.
  if (auto there = from->openFile(clientId, platform::ContainedFolder::Access::read,
                                  platform::ContainedFolder::Creation::existing);
      !there)
    return there.error();
  auto to = accountFolder(blobContentsDirectory(), accountId, compressed,
                          compressed ? kEnsureCompressedFunction : kEnsureFunction);
  if (!to) return to.error();
  return from->moveFile(clientId, *to);
}

std::optional<platform::Bytes> NTRBlobStore::contentForBlob(const std::shared_ptr<NTRBlob>& blob) {
  auto bytes = readContentsForBlob(blob);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

platform::Expected<platform::Bytes> NTRBlobStore::readContentsForBlob(const std::shared_ptr<NTRBlob>& blob) {
  constexpr const char* kFunction = "-[NTRBlobStore contentForBlob:]";
  if (!blob || !blob->localPath())
    return platform::Error::withDescription(platform::kPosixErrorDomain, ENOENT, "The blob has no content file.");
  const auto localPath = *blob->localPath();
  if (!NTRBlobPaths::checkLocalPath(localPath, kFunction))
    return platform::posixError(EINVAL, "Not the path of a blob file:", localPath);
  const auto base = blobContentsDirectory();
  if (base.empty()) return NTRBlobPaths::containerMissingError();

  auto bytes = readBlobFile(base, localPath, false);
  if (!bytes && isMissing(bytes.error())) {
    // An earlier version kept it in the documents folder.
    auto moved = moveFromOldFolder(localPath, false);
    if (moved) {
      bytes = readBlobFile(base, localPath, false);
    } else if (!isMissing(moved.error())) {
      NFKLogger::sharedLogger()->logFuncError(kFunction, "Failed to move blob contents with error %@, %@",
                                              moved.error(), NTRUserInfoDescription(moved.error()));
      return moved.error();
    }
  }
  if (!bytes) logReadFailure(kFunction, bytes.error());
  return bytes;
}

std::optional<platform::Image> NTRBlobStore::compressImageWithData(const platform::Bytes& imageData,
                                                                   std::string_view localPath,
                                                                   std::string_view accountId) {
  constexpr const char* kFunction = "-[NTRBlobStore compressImageWithData:forLocalPath:forAccountId:]";
  if (!NTRBlobPaths::checkLocalPath(localPath, kFunction)) return std::nullopt;
  // The reduced decoding follows the decoded size, so the copy's size is the same either way.
  const double screenScale = platform::mainScreen().scale;
  auto decoded = platform::Image::decode(imageData, reducedDecodeOptions(screenScale));
  if (!decoded) return std::nullopt;

  std::optional<platform::Image> reduced;
  if (auto size = reducedPixelSize(decoded->size(), screenScale)) {
    auto drawn = decoded->drawnScaled(*size, screenScale);
    if (!drawn) return std::nullopt;
    reduced = std::move(*drawn);
  } else {
    reduced = std::move(*decoded);
  }

  // The copy goes where the local path says; the account id given is checked as well.
  if (!NTRBlobPaths::checkComponent(accountId, kEnsureCompressedFunction)) return std::nullopt;
  const auto [pathAccount, clientId] = splitLocalPath(localPath);
  auto folder = accountFolder(blobContentsDirectory(), pathAccount, true, kEnsureCompressedFunction);
  if (!folder) return std::nullopt;
  auto jpeg = reduced->jpegData(compressedImageJpegQuality());
  auto written = jpeg ? folder->writeFileAtomically(clientId, *jpeg) : platform::Expected<void>(jpeg.error());
  if (!written)
    NFKLogger::sharedLogger()->logFuncError(kFunction, "Failed to write the compressed image with error %@, %@",
                                            written.error(), NTRUserInfoDescription(written.error()));
  return reduced;
}

platform::PixelSize NTRBlobStore::compressedImagePixelSize(platform::PixelSize contentSize, double screenScale) {
  const auto decoded = platform::jpegDecodedSize(contentSize, reducedDecodeOptions(screenScale));
  return reducedPixelSize({double(decoded.width), double(decoded.height)}, screenScale).value_or(decoded);
}

std::optional<platform::Image> NTRBlobStore::compressedImageForBlob(const std::shared_ptr<NTRBlob>& blob) {
  constexpr const char* kFunction = "-[NTRBlobStore compressedImageForBlob:]";
  if (!blob || !blob->localPath()) return std::nullopt;
  const auto localPath = *blob->localPath();
  if (!NTRBlobPaths::checkLocalPath(localPath, kFunction)) return std::nullopt;
  const auto base = blobContentsDirectory();
  if (base.empty()) return std::nullopt;

  auto bytes = readBlobFile(base, localPath, true);
  // A copy found only in the old folder is moved in; one that cannot be moved is made again below.
  if (!bytes && isMissing(bytes.error()) && moveFromOldFolder(localPath, true))
    bytes = readBlobFile(base, localPath, true);
  if (bytes) {
    auto image = platform::Image::decode(*bytes);
    // Data that does not decode has no size, and so counts as square.
    const auto size = image ? image->pixelSize() : platform::PixelSize{};
    const bool square = size.width == size.height;
    const bool stale = square && blob->width().value_or(0) != blob->height().value_or(0);
    if (!stale) {
      if (!image) return std::nullopt;
      return std::move(*image);
    }
  } else {
    logReadFailure(kFunction, bytes.error());
    // A link in the copy's place counts as a missing copy: the one made below replaces it (or is
    // not written through a linked folder).
    if (!isMissing(bytes.error()) && !bytes.error().is(platform::kPosixErrorDomain, ELOOP)) return std::nullopt;
  }
  auto content = contentForBlob(blob);
  if (!content) return std::nullopt;
  return compressImageWithData(*content, localPath, blob->accountId().value_or(""));
}

void NTRBlobStore::deleteBlobContentsForBlob(const std::shared_ptr<NTRBlob>& blob) {
  constexpr const char* kFunction = "-[NTRBlobStore deleteBlobContentsForBlob:]";
  if (!blob || !blob->localPath()) return;
  // Only the blob's own files go, at the path its ids give: a localPath read from the store may
  // name anything in the container (another account's folder, the shared settings).
  const auto localPath = NTRBlobPaths::makeLocalPath(blob->accountId(), blob->clientId(), kFunction);
  if (!localPath) return;
  if (*blob->localPath() != *localPath)
    NFKLogger::sharedLogger()->logFuncError(kFunction, "Left the stored path \"%@\" alone: the blob's files are at \"%@\".",
                                            *blob->localPath(), *localPath);
  if (defersContentRemoval_) {
    deferredRemovals_.push_back(*localPath);
    return;
  }
  removeContentsAtLocalPath(*localPath);
}

void NTRBlobStore::removeContentsAtLocalPath(std::string_view localPath) {
  constexpr const char* kFunction = "-[NTRBlobStore deleteBlobContentsForBlob:]";
  if (!NTRBlobPaths::checkLocalPath(localPath, kFunction)) return;
  const auto [account, clientId] = splitLocalPath(localPath);
  const fs::path accountId(account);
  // In this order: content, old content, copy, old copy. Without a container only the old folder
  // is reachable. The container and the documents folder are trusted as configured; no link below
  // them is followed.
  const fs::path base = blobContentsDirectory();
  const fs::path old = oldBlobContentsDirectory();
  std::vector<std::pair<fs::path, fs::path>> folders;  // root, folder below it
  if (!base.empty()) folders.emplace_back(base, accountId);
  folders.emplace_back(old, accountId);
  if (!base.empty()) folders.emplace_back(base, kCompressedFolder / accountId);
  folders.emplace_back(old, kCompressedFolder / accountId);

  std::optional<platform::Error> lastFailure;
  for (const auto& [root, folder] : folders)
    if (auto removed = removeRegularFile(root, folder, clientId); !removed) lastFailure = removed.error();
  if (lastFailure)
    NFKLogger::sharedLogger()->logFuncError(kFunction, "Failed to delete blob contents with error %@, %@", *lastFailure,
                                            NTRUserInfoDescription(*lastFailure));
}
