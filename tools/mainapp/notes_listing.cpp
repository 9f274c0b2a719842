/*
 * Turns the notes store's view of one account into printable lines. showNotes opens the store,
 * checks that the account exists, then walks its non-trashed notes, writing one line per note
 * followed by indented lines for its list items, labels and blobs. The account's labels are
 * fetched once and handed to the label store for each note. Each blob line reads the blob's
 * content file through the blob store to report its size and SHA-256 digest. Missing optional
 * fields print as placeholders, so every line keeps the same shape.
 */
#include "tools/mainapp/notes_listing.h"

#include <memory>

#include "platform/security/digest.h"
#include "Source/Model/NTRBlob.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRAccountStore.h"
#include "Source/Store/NTRBlobPaths.h"
#include "Source/Store/NTRBlobStore.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Store/NTRStoreManager.h"
#include "tools/mainapp/container_setup.h"

namespace mainapp {

namespace {

// A text in double quotes on one line: line breaks, tabs, quotes and backslashes escaped.
std::string quotedText(const std::optional<std::string>& text) {
  // A missing text prints as (none) without quotes, which keeps it distinct from an empty text,
  // printed as "". For example, the text a"b followed by a line break becomes "a\"b\n", quotes
  // included.
  if (!text) return "(none)";
  std::string out = "\"";
  for (char c : *text) {
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '"' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out + "\"";
}

const char* uploadStateName(std::int64_t state) {
  switch (state) {
    case NTRBlobUploadStateNotUploaded: return "not uploaded";
    case NTRBlobUploadStateUploading: return "uploading";
    case NTRBlobUploadStateUploaded: return "uploaded";
    case NTRBlobUploadStateFailed: return "failed";
  }
  return "unknown";
}

// "<bytes> bytes, sha256 <hex>" of the blob's content file, or why it cannot be read. The file is
// read as the programs read it: never through a link in the container.
std::string contentText(NTRBlobStore& blobs, const std::shared_ptr<NTRBlob>& blob) {
  const auto localPath = blob->localPath();
  // The checks run in order: no path, then a path the blob paths refuse, then a failed read. Only
  // content that was actually read gets measured and hashed.
  if (!localPath || localPath->empty()) return "no content file";
  // The path is checked before any read, so a refused path is reported without opening the file;
  // __func__ hands this function's name to the check.
  if (!NTRBlobPaths::checkLocalPath(*localPath, __func__)) return "content path refused";
  auto bytes = blobs.readContentsForBlob(blob);
  if (!bytes) return "content file unreadable";
  return std::to_string(bytes->size()) + " bytes, sha256 " + platform::lowercaseHex(platform::sha256(*bytes));
}

std::string blobLine(NTRBlobStore& blobs, const std::shared_ptr<NTRBlob>& blob) {
  // A missing type falls back to blob and a missing media id to (none). The pixel size is shown
  // only when both width and height are present.
  std::string line = "    " + blob->blobType().value_or("blob");
  if (blob->mimetype()) line += " " + *blob->mimetype();
  if (blob->width() && blob->height())
    line += " " + std::to_string(*blob->width()) + "x" + std::to_string(*blob->height());
  line += ", " + contentText(blobs, blob);
  // A blob with no upload state is treated as state 0.
  line += ", " + std::string(uploadStateName(blob->uploadState().value_or(0)));
  line += ", media id " + blob->mediaId().value_or("(none)");
  return line;
}

}  // namespace

platform::Expected<std::vector<std::string>> showNotes(const std::string& accountId) {
  auto opened = setUpStore(false);
  // A failure to open the store is passed on unchanged.
  if (!opened) return opened.error();
  NTRStoreManager& manager = **opened;
  auto account = manager.accountStore()->getAccountById(accountId);
  if (!account) return platform::Error::withDescription("mainapp", 20, "There is no account " + accountId + " in the store.");
  auto nodes = manager.nodeStore()->nonTrashedNodesForAccount(accountId);
  if (!nodes) return platform::Error::withDescription("mainapp", 21, "The notes of " + accountId + " could not be read.");
  // Read once here and reused for every note below instead of being fetched per note.
  const auto labels = manager.labelStore()->labelsByIds(account);

  std::vector<std::string> lines;
  // The heading counts the non-trashed notes and uses the singular for exactly one. An account
  // without a name prints as empty parentheses.
  lines.push_back("Account " + accountId + " (" + account->accountName().value_or("") + "): " +
                  std::to_string(nodes->size()) + (nodes->size() == 1 ? " note" : " notes"));
  for (const auto& node : *nodes) {
    // A note with no dirty flag counts as synced.
    lines.push_back("  " + node->clientId().value_or("(no client id)") + " " + node->type().value_or("?") + " " +
                    quotedText(node->title()) + (node->isDirty().value_or(false) ? ", dirty" : ", synced") +
                    ", server id " + node->serverId().value_or("(none)"));
    for (const auto& item : node->listItems()) {
      // Checked items get [x]; unchecked items and items with no checked value get no marker.
      lines.push_back(std::string("    item ") + (item->checked().value_or(false) ? "[x] " : "") + quotedText(item->text()));
    }
    for (const auto& name : manager.labelStore()->nodeLabelNamesForNode(node, labels)) {
      lines.push_back("    label " + quotedText(name));
    }
    // Each blob line reads its content file, so listing a note reads every one of its images in
    // full.
    for (const auto& blob : node->blobs()) lines.push_back(blobLine(*manager.blobStore(), blob));
  }
  return lines;
}

}  // namespace mainapp
