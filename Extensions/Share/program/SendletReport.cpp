#include "Extensions/Share/program/SendletReport.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Extensions/NTRReachability.h"
#include "Extensions/Share/NTRComposeServiceViewController.h"
#include "Extensions/Share/NTRSentNote.h"
#include "Extensions/Share/program/SendletShareLine.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Store/NTRStoreManager.h"
#include "platform/base/command_line.h"

namespace {

std::string images(std::size_t count) { return std::to_string(count) + (count == 1 ? " image" : " images"); }

// The note as the store holds it now: what the sync and the uploads left there, not what the sheet
// still holds in memory.
platform::Expected<NTRSentNote> storedNote(const std::string& clientId, const std::optional<std::string>& accountId,
                                           const std::set<std::string>& sentAwaitingAnswer) {
  NTRStoreManager store;
  std::optional<platform::Error> error;
  store.setupStore(false, error);
  if (error) return *error;
  const auto found = store.nodeStore() ? store.nodeStore()->nodesWithClientOrServerIds({clientId}, accountId)
                                       : std::nullopt;
  if (!found || found->size() != 1)
    return platform::Error::withDescription("Sendlet", 1, "The saved note is not in the notes store.");
  return NTRSentNote::of(*found->front(), sentAwaitingAnswer);
}

bool isUnreadableContent(const platform::Error& reason) {
  return reason.is(kNTRBlobSyncErrorDomain, NTRBlobSyncErrorContentUnreadable);
}

// Why the media sync left an image for the main app, told to the user.
std::string leftForLaterText(const platform::Error& reason) {
  if (reason.domain() == kNTRBlobSyncErrorDomain)
    return "The server's answer to an image's upload did not describe the image.";
  return "An image's upload kept failing: " + reason.localizedDescription();
}

// " (REASON REASON)" of the distinct texts, or nothing without any.
std::string inParentheses(const std::vector<std::string>& reasons) {
  std::string joined;
  for (const auto& reason : reasons) joined += (joined.empty() ? "" : " ") + reason;
  return joined.empty() ? joined : " (" + joined + ")";
}

void addOnce(std::vector<std::string>& reasons, std::string text) {
  if (std::find(reasons.begin(), reasons.end(), text) == reasons.end()) reasons.push_back(std::move(text));
}

// " (REASON)": why the note or some of its images wait for the main app or the next sync, as far as
// this run knows; never nothing.
std::string waitReason(const NTRComposeServiceViewController& sheet) {
  if (NTRReachability::isOffline()) return " (offline)";
  std::vector<std::string> reasons;
  if (sheet.sendFailure()) reasons.push_back(sheet.sendFailure()->localizedDescription());
  if (sheet.noteAtLastSync() && sheet.noteAtLastSync()->sendAgain)
    reasons.push_back("Another program's sync changed the note or an image as this share's last sync ran.");
  for (const auto& [clientId, reason] : sheet.imagesLeftForLater())
    if (!isUnreadableContent(reason)) addOnce(reasons, leftForLaterText(reason));
  if (reasons.empty()) reasons.push_back("The share's syncs ended without the server's answer showing all of it sent.");
  return inParentheses(reasons);
}

// The note's images whose stored content could not be read for their upload, and why: nothing of
// them was sent, and they are left out of what reaches the server.
std::size_t unreadableImages(const NTRComposeServiceViewController& sheet, std::string& why) {
  std::vector<std::string> reasons;
  std::size_t count = 0;
  for (const auto& [clientId, reason] : sheet.imagesLeftForLater()) {
    if (!isUnreadableContent(reason)) continue;
    ++count;
    const auto* underlying = platform::infoValue<platform::Error>(reason.userInfo(), platform::kUnderlyingErrorKey);
    addOnce(reasons, "An image's content file could not be read" +
                         (underlying ? ": " + underlying->localizedDescription() : std::string(".")));
  }
  why = inParentheses(reasons);
  return count;
}

int reportNothingSaved(const SendletScript& script, int hostStatus, std::ostream& out) {
  using Status = platform::ExtensionHostStatus;
  const auto& sheet = script.sheet();
  const auto cancellation = script.context() ? script.context()->cancellationError() : std::nullopt;
  std::string why;
  int status = 1;
  if (script.refused()) {
    why = "the sheet does not offer what the command line chose";
    status = platform::kUsageExitStatus;
  } else if (hostStatus == static_cast<int>(Status::LaunchFailed) || !sheet) {
    why = "the extension could not be started";
    status = hostStatus;
  } else if (hostStatus == static_cast<int>(Status::TimedOut)) {
    why = "the host's time ran out";
    status = hostStatus;
  } else if (cancellation && cancellation->domain() == platform::kComposeSheetErrorDomain &&
             cancellation->code() == platform::kComposeSheetUserCancelledError) {
    why = "cancelled";
  } else if (cancellation) {
    why = cancellation->localizedDescription();
  } else if (sheet->accounts().empty()) {
    why = "no account is signed in on this device to share to";
  } else {
    why = "the sheet closed without a note";
  }
  out << "share: nothing saved (" << why << ")" << std::endl;
  return status;
}

}  // namespace

int reportShare(const SendletRequest& request, const SendletScript& script, int hostStatus, std::ostream& out,
                std::ostream& err) {
  const auto& sheet = script.sheet();
  if (!sheet || !sheet->postedNoteClientId() || script.refused()) return reportNothingSaved(script, hostStatus, out);

  std::size_t leftOut = 0;
  for (const auto& item : sheet->leftOutImages()) {
    const auto file = request.imageOf(item.provider);
    err << "Sendlet: image " << (file ? file->string() : std::string("(shared item)")) << " left out: "
        << item.reason.localizedDescription() << std::endl;
    ++leftOut;
  }
  // As the store held the note when the post deadline closed the request: what had reached the
  // server by then. Else as the sheet's last sync left it, when one went through: what its answer
  // showed. Another program may have changed the note since, which is that program's to send. Else
  // as the store holds the note now.
  const auto accountId = sheet->selectedAccount() ? sheet->selectedAccount()->accountId() : std::nullopt;
  auto note = sheet->noteAtDeadline()   ? platform::Expected<NTRSentNote>(*sheet->noteAtDeadline())
              : sheet->noteAtLastSync() ? platform::Expected<NTRSentNote>(*sheet->noteAtLastSync())
                                        : storedNote(*sheet->postedNoteClientId(), accountId, sheet->sentAwaitingAnswer());
  if (!note) {
    out << "share: note saved; what was sent cannot be told: " << note.error().localizedDescription() << std::endl;
    return kSendletIncompleteExitStatus;
  }
  // Images neither in the note nor named above were still loading when the post deadline passed.
  const std::size_t given = request.images.size();
  if (given > note->images + leftOut) {
    const std::size_t late = given - note->images - leftOut;
    err << "Sendlet: " << images(late) << " still loading at the deadline left out" << std::endl;
    leftOut += late;
  }

  SendletSavedNote saved;
  saved.note = *note;
  // An image whose stored content could not be read was not sent, and the main app cannot send it.
  saved.unreadable =
      std::min(unreadableImages(*sheet, saved.unreadableWhy), note->images - note->uploaded - note->mediaIdsToSend);
  saved.leftOut = leftOut + saved.unreadable;
  saved.waitReason = waitReason(*sheet);
  out << sendletSavedNoteLine(saved) << std::endl;

  if (hostStatus == static_cast<int>(platform::ExtensionHostStatus::TimedOut)) return hostStatus;
  return sendletSavedNoteIsWhole(saved) ? 0 : kSendletIncompleteExitStatus;
}
