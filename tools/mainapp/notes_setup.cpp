/*
 * Builds and saves a new note from command-line arguments. parseAddNote collects the account,
 * client id, title, item texts and image paths, and addNote turns them into a node with list items
 * and image blobs in the notes store. Images are read and decoded before the store is opened, and
 * the account and client id are checked before anything is created. Image content files are
 * written as each blob is built. If writing one of them or saving the store fails, the content
 * files already written for the note's blobs are deleted again.
 */
#include "tools/mainapp/notes_setup.h"

#include <memory>

#include "platform/base/file_io.h"
#include "platform/base/file_manager.h"
#include "platform/base/image.h"
#include "Source/Model/NTRModelConstants.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Store/NTRStoreManager.h"
#include "tools/mainapp/container_setup.h"

namespace mainapp {

namespace {

constexpr const char* kDomain = "mainapp";

// Every error in this file carries the same domain, and the code tells the failures apart: 1 and 4
// to 7 come from addNote, 10 and 11 from readImage.
platform::Error failure(std::int64_t code, const std::string& text) {
  return platform::Error::withDescription(kDomain, code, text);
}

// An image file read and checked: its bytes, pixel size and media type.
struct ImageFile {
  platform::Bytes data;
  platform::PixelSize size;
  std::string mimetype;
};

platform::Expected<ImageFile> readImage(const std::string& path) {
  auto data = platform::readFile(path);
  // A read failure keeps the file system's own description in the message.
  if (!data) return failure(10, "Cannot read the image \"" + path + "\": " + data.error().localizedDescription());
  auto image = platform::Image::decode(*data);
  if (!image) return failure(11, "\"" + path + "\" is not a JPEG or PNG image.");
  // The media type comes from the first two bytes: data starting with 0xFF 0xD8 is labelled JPEG,
  // and any other image that decoded is labelled PNG. The size check keeps a file shorter than two
  // bytes from being indexed past its end.
  const bool isJpeg = data->size() >= 2 && (*data)[0] == 0xFF && (*data)[1] == 0xD8;
  return ImageFile{std::move(*data), image->pixelSize(), isJpeg ? "image/jpeg" : "image/png"};
}

// The sort value of the i-th of n siblings: the first highest, one gap apart, the last 0.
std::int64_t siblingSortValue(std::size_t i, std::size_t n) {
  // Example with n = 3: i = 0 gives two gaps, i = 1 one gap and i = 2 gives 0. Callers only call
  // this inside a loop over n elements, so n is at least 1 and n - 1 - i never goes below zero.
  return static_cast<std::int64_t>(n - 1 - i) * kNodeSortValueGap;
}

}  // namespace

std::optional<AddNoteRequest> parseAddNote(const std::vector<std::string>& args, std::size_t& i) {
  // The command word and its three values must all be present. For example, add-note a c t
  // starting at i = 0 needs i + 3 = 3 to be below the size 4.
  if (i + 3 >= args.size() || args[i] != "add-note") return std::nullopt;
  AddNoteRequest request{args[i + 1], args[i + 2], args[i + 3], {}, {}};
  std::size_t next = i + 4;
  // Options may come in any order and may repeat; each one takes the argument that follows it.
  while (next + 1 < args.size() && (args[next] == "--item" || args[next] == "--image")) {
    (args[next] == "--item" ? request.items : request.imageFiles).push_back(args[next + 1]);
    next += 2;
  }
  // An option left without a value, as in add-note a c t --item at the end, rejects the whole
  // command and leaves i where it was.
  if (next < args.size() && (args[next] == "--item" || args[next] == "--image")) return std::nullopt;
  // Any other word after the options ends this command and is left for the caller.
  i = next;
  return request;
}

platform::Expected<std::string> addNote(const AddNoteRequest& request) {
  // The account id must pass as a single path component before anything else is checked.
  if (!platform::isSafePathComponent(request.accountId))
    return failure(1, "The account id \"" + request.accountId + "\" cannot be a file name.");
  if (request.clientId.empty()) return failure(4, "The note needs a client id.");
  // Every image is read before anything is added.
  std::vector<ImageFile> images;
  // Each decoded image stays in memory until its content is written for its blob below.
  for (const auto& path : request.imageFiles) {
    auto image = readImage(path);
    if (!image) return image.error();
    images.push_back(std::move(*image));
  }

  auto opened = setUpStore(false);
  if (!opened) return opened.error();
  const auto& manager = *opened;
  if (!manager->accountStore()->getAccountById(request.accountId))
    return failure(5, "There is no account " + request.accountId + " in the store; add it first.");
  const auto nodes = manager->nodeStore();
  const auto blobs = manager->blobStore();
  // No server id is passed, so only a client id already used in this account refuses the note.
  if (nodes->nodeWithClientId(request.clientId, std::nullopt, request.accountId))
    return failure(6, "Account " + request.accountId + " already has a note " + request.clientId + ".");

  // One gap above the account's top note.
  std::int64_t sortValue = 0;
  // Clamping to kNodeSortValueMax minus one gap keeps the result at or below kNodeSortValueMax; a
  // top note already at the maximum gives the maximum again. With no active notes the value stays
  // 0.
  if (auto active = nodes->activeNodesForAccount(request.accountId, false); active && !active->empty())
    sortValue = std::min(active->front()->sortValue().value_or(0), kNodeSortValueMax - kNodeSortValueGap) +
                kNodeSortValueGap;

  auto note = nodes->createNewNode();
  note->initializeNewNode();
  note->setClientId(request.clientId);
  note->setAccountId(request.accountId);
  // Zero or one item makes a note; two or more make a list.
  note->setType(std::string(request.items.size() >= 2 ? kNodeTypeList : kNodeTypeNote));
  note->setTitle(request.title);
  note->setSortValue(sortValue);
  note->setIsArchived(false);
  note->markDirty(true, true);

  // A note's body is its single item, empty when no text was given.
  const auto texts = request.items.empty() ? std::vector<std::string>{""} : request.items;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto item = nodes->createNewListItem();
    item->initializeNewNode();
    item->setText(texts[i]);
    item->setChecked(false);
    // Items get descending sort values, so the first text given sorts on top.
    item->setSortValue(siblingSortValue(i, texts.size()));
    note->addListItem(item);
    item->markDirty(true);
  }

  for (std::size_t i = 0; i < images.size(); ++i) {
    auto blob = blobs->createNewBlob();
    blob->initializeNewNode();
    blob->setBlobType(std::string(kBlobTypeImage));
    blob->setMimetype(images[i].mimetype);
    blob->setByteSize(static_cast<std::int64_t>(images[i].data.size()));
    blob->setWidth(images[i].size.width);
    blob->setHeight(images[i].size.height);
    blob->setUploadState(NTRBlobUploadStateNotUploaded);
    blob->setSortValue(siblingSortValue(i, images.size()));
    // The blob is attached before its content is written, so if the write fails, the cleanup loop
    // over note->blobs() also reaches this blob.
    note->addBlob(blob);
    if (!blobs->saveContents(images[i].data, blob)) {
      // Files of the images saved before this one go with their rows, which are never saved.
      for (const auto& saved : note->blobs()) blobs->deleteBlobContentsForBlob(saved);
      return failure(7, "The content of image \"" + request.imageFiles[i] + "\" could not be written.");
    }
    blob->markDirty(true);
  }

  // On a failed save the rows are not stored, so every content file written above is removed
  // before the error is returned.
  if (auto saveError = manager->saveChanges()) {
    for (const auto& saved : note->blobs()) blobs->deleteBlobContentsForBlob(saved);
    return *saveError;
  }
  // The type was set above, so it is present when dereferenced here.
  return "Added " + *note->type() + " " + request.clientId + " to account " + request.accountId + " (" +
         std::to_string(texts.size()) + (texts.size() == 1 ? " item, " : " items, ") + std::to_string(images.size()) +
         (images.size() == 1 ? " image)" : " images)");
}

}  // namespace mainapp
