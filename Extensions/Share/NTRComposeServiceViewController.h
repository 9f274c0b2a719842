// The principal controller of the share extension: one compose sheet per share request. It reads
// the shared items into a title, a web address, a body and images, lists the accounts the user may
// post to and the chosen account's labels, and on Post saves one new note in the notes store shared
// with the main app, confirms it with a "Note saved" message that can open the note in the main
// app, sends it to the notes server (up-sync, image uploads, a second up-sync) and completes the
// request.
//
// The request always ends: after the post deadline, after a failed first sync, when the account
// lost its authorisation, when an image can never be uploaded, as soon as the rest is done when the
// media sync gave up on an image, or, cancelled with the store's error, as soon as the sheet
// appears when the notes store cannot be opened. Whatever was saved stays in the
// store, dirty, for the main app to send. The request's items are read once, and the request is
// completed once.
//
// Threads: main thread only; item loads and sync reports move to the main queue before they touch
// any state here. Ownership: the host owns the controller; the controller owns its auth manager,
// store manager, sync managers and analytics adapter, and is the weak delegate of both sync managers
// and both pickers.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Extensions/NTRAnalyticsLogger.h"
#include "Extensions/NTRExtensionsAuthManager.h"
#include "Extensions/Share/NTRSendletPickers.h"
#include "Extensions/Share/NTRSentNote.h"
#include "Extensions/Share/NTRSharedImage.h"
#include "Source/Model/NTRAccount.h"
#include "Source/Model/NTRLabel.h"
#include "Source/Model/NTRListItem.h"
#include "Source/Model/NTRNodeLabel.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRStoreManager.h"
#include "Source/Sync/NTRBlobSyncManager.h"
#include "Source/Sync/NTRNodeSyncManager.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/dispatch/timer.h"
#include "platform/ext/compose/compose_service_view_controller.h"
#include "platform/ext/host/item_provider.h"
#include "platform/ui/text/label.h"

// The impression of a note sent from the share sheet.
inline constexpr std::int64_t kNTRImpressionActionSendToVell = 9065;
// The main app's link to one note of one account.
inline constexpr const char* kNTRNoteDeepLinkFormat = "comzantorvell://node/?id=%@&accountId=%@";
// From the first Post to the latest close of the request, in seconds.
inline constexpr double kNTRSendletDefaultPostDeadline = 45;
// How often the sheet looks whether its waiting images were uploaded by another program, in seconds.
inline constexpr double kNTRSendletWaitingBlobsCheckInterval = 0.5;
// Syncs run again, at most, when a sync that went through left something of the note due to be sent
// again: another program's older copy reached the server around it, and the merge kept this one.
inline constexpr int kNTRSendletMaxResyncs = 3;

// A shared image that is not in the note, and why: it could not be read, it is not a picture this
// sheet reads, or it is past what one share may hold (kItemProviderItemUnavailableError in
// kItemProviderErrorDomain, see NTRSharedImage).
struct NTRLeftOutImage {
  std::shared_ptr<platform::ItemProvider> provider;
  platform::Error reason;
};

class NTRComposeServiceViewController : public platform::ComposeServiceViewController,
                                        public NTRNodeSyncManagerDelegate,
                                        public NTRBlobSyncManagerDelegate,
                                        public NTRSendletAccountPickerControllerDelegate,
                                        public NTRSendletLabelPickerControllerDelegate {
 public:
  NTRComposeServiceViewController();
  ~NTRComposeServiceViewController() override;

  // --- The platform's callbacks
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewWillTransitionToSize(platform::ui::Size size,
                                const std::shared_ptr<platform::ui::TransitionCoordinator>& coordinator) override;
  void textViewDidChange(platform::ui::TextView& textView) override;
  std::vector<std::shared_ptr<platform::ComposeSheetConfigurationItem>> configurationItems() override;
  void didSelectPost() override;

  // --- The sheet's own steps (NTRComposeServiceViewController.cpp, ...Layout.cpp)
  void loadContents();
  void loadURLFromItemProvider(const std::shared_ptr<platform::ItemProvider>& provider);
  void loadImageFromItemProvider(const std::shared_ptr<platform::ItemProvider>& provider);
  void finishLoadingItem();
  void loadAccounts();
  void updateAccounts();
  void loadLabels();
  void updateLabels();
  std::shared_ptr<NTRSendletAccountPickerController> createAccountPicker();
  std::shared_ptr<NTRSendletLabelPickerController> createLabelPicker();
  void updateNoteText();
  void updatePlaceholder();
  void updateAccessibilityContent();
  void updateLayout();

  // --- Posting (NTRComposeServiceViewControllerPost.cpp)
  // Makes and saves the note; false when the save failed or an image could not be stored (the
  // request is then cancelled with that error, nothing of the note is kept and nothing claims it
  // was saved).
  bool createNote();
  // Asks for the selected account's authorisation once (nothing when offline or when no signed-in
  // identity has the account's id) and starts its token request.
  void requestAuthorization();
  // Once the note is saved: closes when offline, closes with the sign-in message when the account
  // cannot be authorised, else starts the first node sync as soon as the authorisation has come.
  void syncNodes();
  void dismissWithMessage(const std::string& message);
  void dismiss();
  void dismissWithError(const platform::Error& error);
  // The store could not be opened: shows "The notes could not be opened: <reason>", then cancels
  // the request with the store's error.
  void closeWithoutStore();
  // Ends the request once: completed, or cancelled with `failure`.
  void closeRequest(const std::optional<platform::Error>& failure);
  // The body: the web address, a blank line and the typed text, each when present.
  static std::string noteBodyText(const std::optional<std::string>& url, const std::string& typed);

  // --- Delegates
  void nodeSyncManagerDidStartInitialSyncForAccount(NTRNodeSyncManager&, const std::string&) override {}
  void nodeSyncManagerDidUpdateNodes(NTRNodeSyncManager&, const std::set<std::string>&, const std::set<std::string>&,
                                     const std::set<std::string>&, const std::string&) override {}
  void nodeSyncManagerDidUpdateAccount(NTRNodeSyncManager&, const std::string&) override {}
  void nodeSyncManagerDidFinishSyncForAccount(NTRNodeSyncManager& manager, const std::string& accountId,
                                              const std::optional<platform::Error>& error) override;
  void nodeSyncManagerDidRequireVersionUpdate(NTRNodeSyncManager&) override {}
  void blobSyncManagerDidDownloadBlob(const std::shared_ptr<NTRBlob>&) override {}
  void blobSyncManagerDidUploadBlob(const std::shared_ptr<NTRBlob>& blob) override;
  // The image is no longer waited for; its reason is kept for imagesLeftForLater.
  void blobSyncManagerDidGiveUpBlob(const std::shared_ptr<NTRBlob>& blob, const platform::Error& reason) override;
  void accountPickerControllerDidSelectAccount(NTRSendletAccountPickerController& picker) override;
  void labelPickerControllerDidSelectLabel(NTRSendletLabelPickerController& picker) override;

  // --- State, as the Parts name it
  const std::shared_ptr<NTRExtensionsAuthManager>& authManager() const { return authManager_; }
  const std::shared_ptr<NTRStoreManager>& storeManager() const { return storeManager_; }
  const std::shared_ptr<NTRNodeSyncManager>& nodeSyncManager() const { return nodeSyncManager_; }
  const std::shared_ptr<NTRBlobSyncManager>& blobSyncManager() const { return blobSyncManager_; }
  const std::shared_ptr<NTRAnalyticsLogger>& analyticsLogger() const { return analyticsLogger_; }
  const std::shared_ptr<platform::ui::Label>& titleView() const { return titleView_; }
  const std::shared_ptr<platform::ui::Label>& placeholderView() const { return placeholderView_; }
  const std::string& noteTitle() const { return noteTitle_; }
  const std::optional<std::string>& noteUrl() const { return noteUrl_; }
  const std::vector<NTRSharedImage>& noteImages() const { return noteImages_; }
  // The shared images left out of the note, in the order their loads finished.
  const std::vector<NTRLeftOutImage>& leftOutImages() const { return leftOutImages_; }
  const std::shared_ptr<platform::ComposeSheetConfigurationItem>& accountsItem() const { return accountsItem_; }
  const std::shared_ptr<platform::ComposeSheetConfigurationItem>& labelsItem() const { return labelsItem_; }
  const std::vector<std::shared_ptr<NTRAccount>>& accounts() const { return accounts_; }
  const std::shared_ptr<NTRAccount>& selectedAccount() const { return selectedAccount_; }
  const std::vector<std::shared_ptr<NTRLabel>>& labels() const { return labels_; }
  const std::vector<std::shared_ptr<NTRLabel>>& selectedLabels() const { return selectedLabels_; }
  std::int64_t numberOfLoadingItems() const { return numberOfLoadingItems_; }
  bool isPendingPost() const { return isPendingPost_; }
  const std::set<std::string>& blobsWaitingForUpload() const { return blobsWaitingForUpload_; }
  // The note's images this program's media sync gave up uploading, by client id, with its reason:
  // they wait in the store for the main app.
  const std::map<std::string, platform::Error>& imagesLeftForLater() const { return imagesLeftForLater_; }
  // The client id of the note the post made, once made.
  const std::optional<std::string>& postedNoteClientId() const { return postedNoteClientId_; }
  // Why the saved note was not sent whole before the request closed (its sign-in could not be used,
  // the first sync failed, the latest later sync failed, the post deadline passed with something
  // of it left); nothing while it was sent or not yet tried. The deadline's reason names what it
  // cut short as noteAtDeadline shows it (the note's sync, the images' uploads, the sync sending
  // their media ids, the taking in of a sent request's answer), followed by an earlier failure's
  // description, which is also its underlying error; a note whole on the server at the deadline
  // leaves no failure.
  const std::optional<platform::Error>& sendFailure() const { return sendFailure_; }
  // The note as the store held it when the sheet's latest sync went through: what that sync's answer
  // showed of the note and its images on the server. Nothing before a sync went through, or once a
  // later one failed.
  const std::optional<NTRSentNote>& noteAtLastSync() const { return noteAtLastSync_; }
  // The note as the store held it when the post deadline closed the request, what the latest sync
  // sent awaiting its answer counted as sent: what had reached the server by then, uploads and
  // syncs after the last answer included. Nothing when the request closed otherwise, or the note
  // could not be read.
  const std::optional<NTRSentNote>& noteAtDeadline() const { return noteAtDeadline_; }
  // The client ids the sheet's latest sync carried to the server in a request whose answer could not
  // be merged (the store's turn did not come, its save failed): the server holds them as sent, and
  // the next sync takes in its answer. Empty once a sync went through.
  const std::set<std::string>& sentAwaitingAnswer() const { return sentAwaitingAnswer_; }
  bool isDismissed() const { return dismissed_; }

  // From the first Post to the latest close; tests shorten it, also once it runs (a deadline
  // already past closes the request at the main loop's next turn).
  void setPostDeadline(double seconds);

 private:
  std::shared_ptr<NTRComposeServiceViewController> self();
  void startPostDeadline();
  // At the deadline: reads what of the note reached the server (noteAtDeadline), logs it, records
  // why the share is not whole when something is left, and closes the request.
  void closeAtDeadline();
  // Takes back a note whose save failed: its unsaved rows leave the context and its image files go.
  void discardNote(const std::shared_ptr<NTRTopLevelNode>& node, const std::shared_ptr<NTRListItem>& listItem,
                   const std::vector<std::shared_ptr<NTRBlob>>& blobs,
                   const std::vector<std::shared_ptr<NTRNodeLabel>>& nodeLabels);
  // Shows the note's confirmation with its "View" action.
  void showNoteSavedMessage(const std::string& clientId, const std::string& accountId);
  // The posted note as this context holds it now, the nodes of `sentAwaitingAnswer` counted as
  // sent; nothing when it cannot be read.
  std::optional<NTRSentNote> sentNote(const std::set<std::string>& sentAwaitingAnswer = {});
  // Whether every waiting image can still be reported; closes the request when not.
  bool uploadsCanFinish();
  // While images wait, looks every kNTRSendletWaitingBlobsCheckInterval for those another program uploaded
  // (they count as reported) and passes the rest to this program's uploads again.
  void watchWaitingBlobs();
  void checkWaitingBlobs();
  // Drops from the waiting images those the store shows uploaded (a media id), by any program.
  void forgetWaitingBlobsWithMedia();
  // With the authorisation come and the note saved: the impressions session, the authoriser handed
  // to both sync managers, the first node sync.
  void startNodeSync();

  enum class AuthorizationState { NotAsked, Offline, NoIdentity, Waiting, Answered };

  std::shared_ptr<NTRExtensionsAuthManager> authManager_;
  std::shared_ptr<NTRStoreManager> storeManager_;
  std::shared_ptr<NTRNodeSyncManager> nodeSyncManager_;
  std::shared_ptr<NTRBlobSyncManager> blobSyncManager_;
  std::shared_ptr<NTRAnalyticsLogger> analyticsLogger_;
  std::shared_ptr<platform::ui::Label> titleView_;
  std::shared_ptr<platform::ui::Label> placeholderView_;
  std::string noteTitle_;
  std::optional<std::string> noteUrl_;
  std::vector<NTRSharedImage> noteImages_;
  std::vector<NTRLeftOutImage> leftOutImages_;
  // The shared images are read, decoded and reduced here one at a time, in the request's order,
  // each charged to the share's allowance (used on this queue only).
  std::shared_ptr<platform::DispatchQueue> imageQueue_;
  std::shared_ptr<NTRSharedImageAllowance> imageAllowance_;
  std::shared_ptr<platform::ComposeSheetConfigurationItem> accountsItem_;
  std::shared_ptr<platform::ComposeSheetConfigurationItem> labelsItem_;
  std::vector<std::shared_ptr<NTRAccount>> accounts_;
  std::shared_ptr<NTRAccount> selectedAccount_;
  std::vector<std::shared_ptr<NTRLabel>> labels_;
  std::vector<std::shared_ptr<NTRLabel>> selectedLabels_;
  std::int64_t numberOfLoadingItems_ = 0;
  bool isPendingPost_ = false;
  std::set<std::string> blobsWaitingForUpload_;
  std::map<std::string, platform::Error> imagesLeftForLater_;

  // Sound-form state: the items are read once, the note made once, the request closed once.
  bool contentsLoaded_ = false;
  bool posted_ = false;
  bool dismissed_ = false;
  // The post deadline passed with items still loading: those left out, their late loads ignored.
  bool itemLoadsAbandoned_ = false;
  bool firstSyncFinished_ = false;
  int resyncs_ = 0;
  std::optional<std::string> postedNoteClientId_;
  std::optional<platform::Error> sendFailure_;
  std::optional<NTRSentNote> noteAtLastSync_;
  std::optional<NTRSentNote> noteAtDeadline_;
  std::set<std::string> sentAwaitingAnswer_;
  // Why the store could not be opened; nothing can be posted then.
  std::optional<platform::Error> storeOpenError_;
  bool closingWithoutStore_ = false;
  double postDeadline_ = kNTRSendletDefaultPostDeadline;
  std::shared_ptr<platform::Timer> deadlineTimer_;
  std::shared_ptr<platform::Timer> waitingBlobsTimer_;
  AuthorizationState authorizationState_ = AuthorizationState::NotAsked;
  std::shared_ptr<SSOAuthorization> authorizer_;
  std::optional<platform::Error> authorizationError_;
  // The note is saved and the authorisation has not come yet: its arrival starts the sync.
  bool syncWaitsForAuthorization_ = false;
};
