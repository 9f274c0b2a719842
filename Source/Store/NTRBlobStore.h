// The blobs of the notes store: queries, creation and deletion of Blob rows in one context, and the
// blobs' content files in the app-group container, "<container>/<accountId>/<clientId>", with a
// reduced JPEG copy of every image under "<container>/compressed/<accountId>/<clientId>". Files
// an earlier version left in the program's documents folder are moved into the container when
// first read.
//
// Every id that becomes a file or folder name must be one safe path component, and a `localPath`
// read from the store must be exactly "<safe>/<safe>": otherwise no file is written, moved or
// removed and the refusal is logged. Files are read, written, moved and removed only through
// folders reached without following a symbolic link below the container or the old folder, and no
// link at a file's own name is followed: a linked folder on the way is logged and nothing is written
// through it, and a read that meets a link reads nothing and fails, the link logged once per place. Used on its context's queue only; file work runs there, synchronously, and every
// write is atomic. Nothing here marks rows dirty or saves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/bytes.h"
#include "platform/base/error.h"
#include "platform/base/image.h"
#include "platform/store/managed_object_context.h"
#include "Source/Model/NTRBlob.h"
#include "Source/Store/NTRBlobStoreDelegate.h"

// The largest content file or reduced copy read, in bytes: as much as a download of media may bring
// (the fetcher's default bound), and more than the images of one share take together.
inline constexpr std::uint64_t kNTRBlobFileMaximumBytes = std::uint64_t{64} << 20;

class NTRBlobStore {
 public:
  using Blobs = std::vector<std::shared_ptr<NTRBlob>>;
  // An account id, or nothing (absent). An empty id is not absent.
  using AccountId = std::optional<std::string_view>;

  explicit NTRBlobStore(std::shared_ptr<platform::ManagedObjectContext> context);

  const std::shared_ptr<platform::ManagedObjectContext>& context() const { return context_; }
  void setContext(std::shared_ptr<platform::ManagedObjectContext> context) { context_ = std::move(context); }
  // Told after content has been saved; held weakly.
  std::shared_ptr<NTRBlobStoreDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<NTRBlobStoreDelegate>& delegate) { delegate_ = delegate; }

  // The folders, resolved anew on every call. Content lives in the app-group container; each is
  // empty when the container cannot be resolved. The old ones are the program's documents folder.
  std::string blobContentsDirectory() const;
  std::string compressedImagesDirectory() const;  // <blobContentsDirectory>/compressed
  std::string oldBlobContentsDirectory() const;
  std::string oldCompressedImagesDirectory() const;  // <oldBlobContentsDirectory>/compressed

  // Queries over "Blob". Nothing when the fetch fails (logged) and where each says so.
  // The object with that id in the context, without a fetch; nullptr when there is none.
  std::shared_ptr<NTRBlob> blobForObjectId(const platform::ObjectId& objectId);
  // The account's blobs with these client ids; nothing for absent ids or account.
  std::optional<Blobs> blobsForIds(const std::optional<std::vector<std::string>>& ids, AccountId account);
  // The account's blobs of these parents that are not deleted, by parent id, then newest first,
  // then larger sort value first; nothing for an absent account or no ids.
  std::optional<Blobs> blobsForParentIds(const std::optional<std::vector<std::string>>& parentIds, AccountId account);
  // Dirty blobs; nothing for an absent account.
  std::optional<Blobs> dirtyBlobsForAccount(AccountId account);
  // The same, at most `limit` of them (0 or less: all).
  std::optional<Blobs> dirtyBlobsForAccount(AccountId account, std::int64_t limit);
  // Blobs without a local file, larger sort value first (deleted and trashed ones included);
  // nothing for an absent account.
  std::optional<Blobs> blobsNeedingDownload(AccountId account);
  // Blobs with a local file, no media id and upload state 0 or 3 (deleted and trashed ones
  // included); nothing for an absent account.
  std::optional<Blobs> blobsNeedingUpload(AccountId account);
  // Blobs of every account, in any state, whose media id is `mediaId`; none for an empty id.
  std::optional<Blobs> blobsWithMediaId(std::string_view mediaId);
  // Blobs of the given types.
  std::optional<Blobs> blobsWithType(const std::vector<std::string>& types, AccountId account);
  // Audio or image blobs (type compared ignoring case) neither trashed nor deleted; an absent time
  // counts as neither.
  std::optional<Blobs> audioBlobsForAccount(AccountId account);
  std::optional<Blobs> imageBlobsForAccount(AccountId account);
  // Blobs neither trashed nor deleted whose extracted text contains `search`, ignoring case and
  // diacritics.
  std::optional<Blobs> blobsMatchingSearch(std::string_view search, AccountId account);
  // The common fetch: predicate and sort descriptors are set only when given.
  std::optional<Blobs> fetchBlobsWithPredicate(const std::optional<platform::Predicate>& predicate,
                                               const std::vector<platform::SortDescriptor>& sortDescriptors);

  // Rows. A new blank blob in the context (the creator calls initializeNewNode and sets the rest).
  std::shared_ptr<NTRBlob> createNewBlob();
  // Deletes the row, then its files (deleteBlobContentsForBlob).
  void deleteBlob(const std::shared_ptr<NTRBlob>& blob);
  // deleteBlob for each blob of that parent, or of the account.
  void deleteBlobsForParentId(std::optional<std::string_view> parentId, AccountId account);
  void deleteBlobsForAccount(AccountId account);
  // Whether the blob still exists in the context; when it does it is first refreshed from the
  // store with its pending changes kept.
  bool checkBlobExistence(const std::shared_ptr<NTRBlob>& blob);

  // Files.
  // Writes `contents` atomically to <blobContentsDirectory>/<accountId>/<clientId>, makes the
  // reduced copy of an "IMAGE", sets `localPath` to "<accountId>/<clientId>", tells the delegate and
  // returns that path. When the ids are not safe names, the folder cannot be made or the write
  // fails, it returns nothing and leaves the blob and the delegate alone (logged).
  std::optional<std::string> saveContents(const platform::Bytes& contents, const std::shared_ptr<NTRBlob>& blob);
  // saveContents in two halves, for callers that write files away from the context's queue. The
  // first writes the files of a blob of these ids and type and returns its local path, or the
  // logged failure (ids that are not file names, a folder that cannot be made, a failed write, as
  // on a full disk); it touches no store object and may run on any thread. The second, on the
  // context's queue, points the blob at the path and tells the delegate.
  platform::Expected<std::string> writeContents(const platform::Bytes& contents, const std::optional<std::string>& accountId,
                                                const std::optional<std::string>& clientId,
                                                const std::optional<std::string>& blobType);
  void didWriteContents(const std::shared_ptr<NTRBlob>& blob, const std::string& localPath);
  // writeContents for an "IMAGE" whose reduced copy the caller made already, from the same
  // picture (compressedImagePixelSize, compressedImageJpegQuality): both files are written as they
  // are and nothing is decoded. The copy's failed write is logged only, as the copy is made again
  // when it is read and found missing.
  platform::Expected<std::string> writeImageContents(const platform::Bytes& contents, const platform::Bytes& reducedCopy,
                                                     const std::optional<std::string>& accountId,
                                                     const std::optional<std::string>& clientId);
  // The pixel size of the reduced copy compressImageWithData makes of a JPEG of `contentSize`
  // pixels on a screen of that scale (the size itself when the picture is small enough).
  static platform::PixelSize compressedImagePixelSize(platform::PixelSize contentSize, double screenScale);
  // The reduced copy's JPEG quality, from 0.0 (smallest) to 1.0 (best).
  static constexpr double compressedImageJpegQuality() { return 0.6; }
  // The content, first moving a file found only under the old folder into the container; nothing
  // without a valid `localPath`, when the move fails or the file cannot be read.
  std::optional<platform::Bytes> contentForBlob(const std::shared_ptr<NTRBlob>& blob);
  // contentForBlob with why it has nothing, in kPosixErrorDomain unless said: ENOENT without a
  // `localPath` or a file, EINVAL for a `localPath` that is not valid, the missing container's
  // error, ELOOP for a link at the file or at a folder on the way, EFBIG for a file of more than
  // kNTRBlobFileMaximumBytes, or the failed move's error.
  platform::Expected<platform::Bytes> readContentsForBlob(const std::shared_ptr<NTRBlob>& blob);
  // The reduced copy; made from the content when missing (a link in its place counts as missing),
  // or stale (square while the blob's stored width and height differ).
  std::optional<platform::Image> compressedImageForBlob(const std::shared_ptr<NTRBlob>& blob);
  // Decodes `imageData`, brings its shorter side to 600 points at the main screen's scale (smaller
  // images stay as they are), writes it as JPEG at quality 0.6 to
  // <compressedImagesDirectory>/<localPath> and returns it. Nothing when the data does not decode,
  // the path is not valid or the folders cannot be made; a failed write is logged only.
  std::optional<platform::Image> compressImageWithData(const platform::Bytes& imageData, std::string_view localPath,
                                                       std::string_view accountId);
  // Removes, where present, the content and the reduced copy in the container and in the old
  // folder: the regular files at "<accountId>/<clientId>" of the blob's own ids, whatever its
  // stored localPath says, and never a folder nor anything reached through a symbolic link below
  // the container or the old folder. Nothing for a blob without a localPath. Failures are logged
  // once; nothing is reported.
  void deleteBlobContentsForBlob(const std::shared_ptr<NTRBlob>& blob);
  // While set, deleteBlobContentsForBlob (and so deleteBlob) only records the "<accountId>/<clientId>"
  // path of the files it would remove: a change whose save may still fail must not take files that
  // the stored rows keep pointing at. Whoever set it removes the files once the save went through.
  void setDefersContentRemoval(bool defers) { defersContentRemoval_ = defers; }
  // The paths recorded while deferring, handed over once.
  std::vector<std::string> takeDeferredContentRemovals() { return std::exchange(deferredRemovals_, {}); }
  // Removes what deleteBlobContentsForBlob removes for a blob at that "<safe>/<safe>" path.
  void removeContentsAtLocalPath(std::string_view localPath);
  // Create <blobContentsDirectory>/<accountId>, or <compressedImagesDirectory> and then
  // <compressedImagesDirectory>/<accountId>, when missing; false after a logged failure.
  bool ensureDirectoryExistenceForAccount(std::string_view accountId);
  bool ensureCompressedImagesDirectoryExistenceForAccount(std::string_view accountId);

 private:
  std::optional<Blobs> fetchWhere(const char* format, std::vector<platform::PredicateArgument> arguments,
                                  const std::vector<platform::SortDescriptor>& sortDescriptors,
                                  std::int64_t limit = 0);
  std::optional<Blobs> fetchBlobs(const std::optional<platform::Predicate>& predicate,
                                  const std::vector<platform::SortDescriptor>& sortDescriptors, std::int64_t limit);
  void deleteEach(const char* format, std::vector<platform::PredicateArgument> arguments);
  // Moves the file at the checked `localPath` (of a reduced copy with `compressed`) from the old
  // folder into the container; ENOENT, with nothing made, when the old folder has no such file.
  platform::Expected<void> moveFromOldFolder(std::string_view localPath, bool compressed);
  // The content file of writeContents, without the reduced copy.
  platform::Expected<std::string> writeContentFile(const platform::Bytes& contents, const std::optional<std::string>& accountId,
                                                   const std::optional<std::string>& clientId);

  std::shared_ptr<platform::ManagedObjectContext> context_;
  std::weak_ptr<NTRBlobStoreDelegate> delegate_;
  bool defersContentRemoval_ = false;
  std::vector<std::string> deferredRemovals_;
};
