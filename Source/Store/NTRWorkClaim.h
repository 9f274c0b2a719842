// A claim on work that more than one program sharing the app-group container may start on the same
// item: the upload of one blob's media, the sweep of orphan blob files, a change of the notes store
// that reads what it changes (the merge of a sync's answer), or one sync pass of an account (its
// request built, sent and its answer merged). A claim is an exclusive flock on a file under
// "<container>/.claims", so it ends with the holder, also when the holder is killed. An upload or
// sweep that another program holds is refused at once, never waited for; a change of the store and
// a sync pass wait their turn, for a bounded time.
//
// The claim file is removed when the claim is given up, while its lock is still held, and only
// while the name is still the file this claim locked. A file left by a killed holder is taken over
// by the next claimer (the lock died with its holder); a claimer that locked a file that was
// removed meanwhile tries again.
//
// The claim files and their folders are reached from the container without following a symbolic
// link: where a link stands on the way (or at the claim file's name), the claim is refused, so the
// work waits for a later run, and that place is logged once per process. Whatever stands where a
// claim file or its folder belongs and is not one (a link, a FIFO, a folder at the file's name, a
// file at the folder's) is never opened through, removed or replaced: the claim is refused at once.
// A wait for a sync turn tells that refusal apart from another program keeping the turn.
//
// Any thread; one claim object is owned by one holder and given up when it is destroyed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/contained_folder.h"
#include "platform/base/error.h"
#include "platform/base/file_descriptor.h"

// Why a wait for a sync turn came back without the turn.
inline constexpr const char* kNTRWorkClaimErrorDomain = "com.zantor.Vell.NTRWorkClaim";
enum NTRWorkClaimError : std::int64_t {
  // Another program kept the turn past the wait.
  NTRWorkClaimErrorHeldElsewhere = -1,
  // The turn's claim cannot be made where it belongs, however long one waits: the user info names
  // the place under "NSFilePath" (when there is one to name) and what is wrong there under
  // kNTRWorkClaimProblemKey, with the platform's error under the underlying-error key.
  NTRWorkClaimErrorPlaceUnusable = -2,
};
// What keeps a claim's place from being used, as a clause ("it is a symbolic link, which is not
// followed"; std::string).
inline constexpr const char* kNTRWorkClaimProblemKey = "NTRWorkClaimProblem";

class NTRWorkClaim {
 public:
  // The upload of the blob of these ids; nothing when another program uploads it, or when the
  // ids are not safe file names or the claim file cannot be made (logged).
  static std::unique_ptr<NTRWorkClaim> claimUpload(std::string_view accountId, std::string_view clientId);
  // The sweep of orphan blob files; nothing when another program sweeps, or when the claim file
  // cannot be made (logged).
  static std::unique_ptr<NTRWorkClaim> claimOrphanSweep();
  // The right to read and change the notes store as one step: programs holding it one at a time
  // never change the same rows each on its own reading of them (two merges of the same server
  // changes would each insert the nodes the store lacked). Waits while another program holds it,
  // up to `timeoutSeconds`; nothing when the wait ran out, or at once when the claim file or the
  // claims folder cannot be made or reached in place (logged).
  // The calling thread sleeps while it waits: never call it on the main thread.
  static std::unique_ptr<NTRWorkClaim> waitForStoreChanges(double timeoutSeconds);
  // The right to run one sync pass of the account, from the reading of what its request sends to
  // the save of the server's answer: programs holding it one at a time build each request after the
  // previous answer was merged, so none sends a copy of a node older than one another program sent
  // before it. Waits while another program holds it, up to `timeoutSeconds`, then fails with
  // NTRWorkClaimErrorHeldElsewhere. Fails at once, without waiting, with
  // NTRWorkClaimErrorPlaceUnusable when the account id is not a safe file name or the claim file or
  // the account's claims folder cannot be made or reached in place (logged). Never null.
  // The calling thread sleeps while it waits: never call it on the main thread.
  static platform::Expected<std::unique_ptr<NTRWorkClaim>> waitForSyncTurn(std::string_view accountId,
                                                                            double timeoutSeconds);
  // Test hooks: run on the waiting thread each time a wait for store changes, or for a sync turn,
  // begins because another holder has the claim. Nothing by default.
  static void setStoreChangesWaitHookForTesting(std::function<void()> hook);
  static void setSyncTurnWaitHookForTesting(std::function<void()> hook);
  // "<container>/.claims", where the claim files live; nothing without a container.
  static std::optional<std::filesystem::path> claimsDirectory();

  ~NTRWorkClaim();
  NTRWorkClaim(const NTRWorkClaim&) = delete;
  NTRWorkClaim& operator=(const NTRWorkClaim&) = delete;

 private:
  NTRWorkClaim(platform::ContainedFolder folder, std::string name, platform::FileDescriptor file)
      : folder_(std::move(folder)), name_(std::move(name)), file_(std::move(file)) {}
  // The claim, or why there is none: NTRWorkClaimErrorHeldElsewhere when another holder has it, else
  // NTRWorkClaimErrorPlaceUnusable (logged).
  static platform::Expected<std::unique_ptr<NTRWorkClaim>> claim(platform::ContainedFolder folder,
                                                                 std::string_view name);
  // The claim `name` in the folder `openFolder` opens (anew on every attempt), waited for while
  // another holder has it, up to `timeoutSeconds`; `onWait` runs when a wait begins. A folder that
  // cannot be opened, or a claim file that cannot be made, ends the wait at once. `what` names the
  // work in the log line of a wait that ran out.
  static platform::Expected<std::unique_ptr<NTRWorkClaim>> waitForTurn(
      const std::function<platform::Expected<platform::ContainedFolder>()>& openFolder, std::string_view name,
      double timeoutSeconds, void (*onWait)(), const char* what);

  platform::ContainedFolder folder_;  // where the claim file is
  std::string name_;
  platform::FileDescriptor file_;  // locked; closing it gives the claim up
};
