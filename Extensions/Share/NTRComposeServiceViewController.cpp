// The sheet's set-up and the reading of the request: collaborators, views, the shared items, the
// accounts and labels, and the pickers.
#include "Extensions/Share/NTRComposeServiceViewController.h"

#include <algorithm>

#include "Extensions/Share/NTRSendletConstants.h"
#include "Source/Store/NTRLabelStore.h"
#include "fetcher/NFKLogger.h"
#include "platform/base/bundle.h"
#include "platform/base/device.h"
#include "platform/dispatch/main_queue.h"
#include "platform/ext/host/type_identifiers.h"
#include "platform/ui/accessibility/accessibility_bus.h"

NTRComposeServiceViewController::NTRComposeServiceViewController() {
  // The store manager is created before both sync managers because each is made from it.
  authManager_ = std::make_shared<NTRExtensionsAuthManager>();
  storeManager_ = std::make_shared<NTRStoreManager>();
  nodeSyncManager_ = NTRNodeSyncManager::make(storeManager_);
  blobSyncManager_ = NTRBlobSyncManager::make(storeManager_);
  accountsItem_ = std::make_shared<platform::ComposeSheetConfigurationItem>();
  accountsItem_->setTitle(NTRSendletConstants::accountString());
  // The account value stays pending until loadAccounts fills it in.
  accountsItem_->setValuePending(true);
  labelsItem_ = std::make_shared<platform::ComposeSheetConfigurationItem>();
  labelsItem_->setTitle(NTRSendletConstants::labelString());
  // The analytics adapter starts observing the application notifications from this point.
  analyticsLogger_ = std::make_shared<NTRAnalyticsLogger>();
  imageQueue_ = platform::DispatchQueue::makeSerial("com.zantor.Vell.Sendlet.images");
  imageAllowance_ = std::make_shared<NTRSharedImageAllowance>();
}

NTRComposeServiceViewController::~NTRComposeServiceViewController() {
  // Stopping both timers keeps their callbacks from running after the controller is gone.
  if (deadlineTimer_) deadlineTimer_->invalidate();
  if (waitingBlobsTimer_) waitingBlobsTimer_->invalidate();
  nodeSyncManager_->setDelegate(nullptr);
}

std::shared_ptr<NTRComposeServiceViewController> NTRComposeServiceViewController::self() {
  // Only called from viewDidLoad onward, never from the constructor. This is why the delegates and
  // tap handlers are installed in viewDidLoad.
  return std::static_pointer_cast<NTRComposeServiceViewController>(sharedFromThis());
}

void NTRComposeServiceViewController::viewDidLoad() {
  platform::ComposeServiceViewController::viewDidLoad();
  // The extension never creates the notes file. Without a store nothing can be shared: the sheet
  // says so once it is on screen and the request ends as one that could not start.
  std::optional<platform::Error> error;
  storeManager_->setupStore(false, error);
  if (error) {
    NFKLogger::sharedLogger()->logFuncError("-[NTRComposeServiceViewController viewDidLoad]",
                                            "The notes store could not be opened: %@", error->description());
    // Only the error is recorded here. viewDidAppear acts on it.
    storeOpenError_ = error;
  }

  // The delegates are set even when the store failed to open.
  nodeSyncManager_->setDelegate(self());
  blobSyncManager_->setDelegate(self());

  titleView_ = std::make_shared<platform::ui::Label>();
  titleView_->setFont(NTRSendletConstants::titleFont());
  titleView_->setNumberOfLines(0);
  // The title label is kept out of accessibility. viewDidAppear gives the text view the
  // placeholder as its accessibility label instead.
  titleView_->setIsAccessibilityElement(false);
  textView()->addSubview(titleView_);

  placeholderView_ = std::make_shared<platform::ui::Label>();
  placeholderView_->setNumberOfLines(0);
  placeholderView_->setFont(NTRSendletConstants::bodyFont());
  placeholderView_->setTextColor(NTRSendletConstants::placeholderColor());
  placeholderView_->setText(NTRSendletConstants::placeholderString());
  placeholderView_->setIsAccessibilityElement(false);

  if (auto bundle = platform::Bundle::mainBundle()) {
    auto name = bundle->infoString(platform::kBundleDisplayNameKey);
    // The title is the localized display name, falling back to the Info value, then to an empty
    // string.
    setTitle(bundle->localizedString(platform::kBundleDisplayNameKey, name.value_or(""), "InfoPlist"));
  }
  textView()->addSubview(placeholderView_);
  textView()->setFont(NTRSendletConstants::bodyFont());

  // The tap handlers capture a weak pointer. The items belong to the controller, so a strong
  // capture would keep the controller alive through its own items.
  std::weak_ptr<NTRComposeServiceViewController> weak = self();
  accountsItem_->setTapHandler([weak] {
    if (auto sheet = weak.lock()) {
      auto picker = sheet->createAccountPicker();
      picker->setDelegate(sheet);
      sheet->pushConfigurationViewController(picker);
    }
  });
  labelsItem_->setTapHandler([weak] {
    if (auto sheet = weak.lock()) {
      auto picker = sheet->createLabelPicker();
      picker->setDelegate(sheet);
      sheet->pushConfigurationViewController(picker);
    }
  });
}

void NTRComposeServiceViewController::viewWillAppear(bool animated) {
  platform::ComposeServiceViewController::viewWillAppear(animated);
  // Runs on every appearance. loadContents itself ignores every call after the first.
  loadContents();
}

void NTRComposeServiceViewController::viewDidAppear(bool animated) {
  platform::ComposeServiceViewController::viewDidAppear(animated);
  if (storeOpenError_) {
    // With no store, the accessibility announcement is skipped and the sheet goes straight to
    // closing.
    closeWithoutStore();
    return;
  }
  textView()->setAccessibilityLabel(NTRSendletConstants::placeholderString());
  platform::ui::postAccessibilityNotification(platform::ui::AccessibilityNotification::ScreenChanged,
                                              std::static_pointer_cast<platform::ui::Accessible>(textView()));
}

std::vector<std::shared_ptr<platform::ComposeSheetConfigurationItem>> NTRComposeServiceViewController::configurationItems() {
  // The accounts item comes first, so it is shown above the labels item.
  return {accountsItem_, labelsItem_};
}

void NTRComposeServiceViewController::loadContents() {
  // Each appearance would read the items again and count every attachment twice: read them once.
  if (contentsLoaded_) return;
  contentsLoaded_ = true;
  std::string collected;
  bool sawURL = false;
  if (auto context = extensionContext()) {
    for (const auto& item : context->inputItems()) {
      for (const auto& provider : item.attachments) {
        if (!provider) continue;
        // A URL that is not a file URL is read as a web address. A file URL goes to the image
        // branch, and only if the provider also offers an image. A file URL without an image is
        // ignored.
        if (provider->hasItemConformingToTypeIdentifier(platform::kTypeIdentifierURL) &&
            !provider->hasItemConformingToTypeIdentifier(platform::kTypeIdentifierFileURL)) {
          loadURLFromItemProvider(provider);
          sawURL = true;
        } else if (provider->hasItemConformingToTypeIdentifier(platform::kTypeIdentifierImage)) {
          loadImageFromItemProvider(provider);
        }
      }
      if (noteTitle_.empty() && item.attributedTitle) collected += item.attributedTitle->string();
      if (noteTitle_.empty() && item.attributedContentText) collected += item.attributedContentText->string();
    }
  }
  // When a web address was shared, the collected text becomes the note's title and the body starts
  // empty. Example: a page shared with the title "X" gives noteTitle_ "X" and an empty text view.
  if (sawURL) {
    noteTitle_ = collected;
    textView()->setText("");
  } else {
    noteTitle_.clear();
    textView()->setText(collected);
  }
  updateNoteText();
  updatePlaceholder();
  // Accounts are loaded before labels because loadLabels reads the account chosen here.
  loadAccounts();
  loadLabels();
}

void NTRComposeServiceViewController::loadURLFromItemProvider(const std::shared_ptr<platform::ItemProvider>& provider) {
  // The count goes up before the asynchronous load and down on the main queue. finishLoadingItem
  // acts when it reaches zero.
  ++numberOfLoadingItems_;
  std::weak_ptr<NTRComposeServiceViewController> weak = self();
  provider->loadItem(platform::kTypeIdentifierURL, platform::ItemValueKind::Url,
                     [weak](platform::Expected<platform::ProvidedItem> item) {
                       std::optional<std::string> url;
                       // A failed load or a non-URL value yields no address. The last URL load to
                       // finish sets noteUrl_.
                       if (item && std::holds_alternative<platform::Url>(*item))
                         url = std::get<platform::Url>(*item).absoluteString();
                       platform::MainQueue::instance()->async([weak, url = std::move(url)] {
                         auto sheet = weak.lock();
                         // Once the loads are abandoned, a late result neither changes the count
                         // nor touches the note.
                         if (!sheet || sheet->itemLoadsAbandoned_) return;
                         --sheet->numberOfLoadingItems_;
                         sheet->noteUrl_ = url;
                         sheet->updateNoteText();
                         sheet->view()->setNeedsLayout();
                         // The layout is forced at once, so the views fit the new text before
                         // anything else runs.
                         sheet->view()->layoutIfNeeded();
                         sheet->finishLoadingItem();
                       });
                     });
}

void NTRComposeServiceViewController::loadImageFromItemProvider(const std::shared_ptr<platform::ItemProvider>& provider) {
  ++numberOfLoadingItems_;
  std::weak_ptr<NTRComposeServiceViewController> weak = self();
  // The picture's file (or its bytes when it has none), not its bitmap: it becomes the note's JPEG
  // and the store's reduced copy in one row-wise pass, so Post only writes files. The sheet's image
  // queue reads and makes one image at a time, within what one share may hold.
  const double screenScale = platform::mainScreen().scale;
  // The file is preferred when the provider has one. Otherwise the image's raw bytes are
  // requested.
  const bool inFile = provider->hasItemConformingToTypeIdentifier(platform::kTypeIdentifierFileURL);
  // Callbacks run on the serial image queue, so at most one image is decoded at a time and the
  // allowance is never used from two threads.
  provider->setLoadQueue(imageQueue_);
  provider->loadItem(
      inFile ? platform::kTypeIdentifierFileURL : platform::kTypeIdentifierImage,
      inFile ? platform::ItemValueKind::Url : platform::ItemValueKind::Data,
      [weak, screenScale, provider, allowance = imageAllowance_](platform::Expected<platform::ProvidedItem> item) {
        std::optional<NTRSharedImage> image;
        std::optional<platform::Error> failure;
        const auto* bytes = item ? std::get_if<platform::Bytes>(&*item) : nullptr;
        const auto* url = item ? std::get_if<platform::Url>(&*item) : nullptr;
        const auto file = url ? url->filePath() : std::nullopt;
        if (bytes || file) {
          auto made = bytes ? NTRSharedImage::make(*bytes, screenScale, *allowance)
                            : NTRSharedImage::makeFromFile(*file, screenScale, *allowance);
          if (made)
            image = std::move(made).value();
          else
            failure = made.error();
        } else {
          // A value that is neither bytes nor a file path gets its own error. A failed load passes
          // on the provider's error.
          failure = item ? platform::Error::withDescription(platform::kItemProviderErrorDomain,
                                                            platform::kItemProviderUnexpectedValueClassError,
                                                            "The shared image is neither data nor a file")
                         : item.error();
        }
        // The lambda is mutable so that the image can be moved into noteImages_ rather than
        // copied.
        platform::MainQueue::instance()->async([weak, provider, image = std::move(image), failure]() mutable {
          auto sheet = weak.lock();
          if (!sheet || sheet->itemLoadsAbandoned_) return;
          --sheet->numberOfLoadingItems_;
          if (image) {
            sheet->noteImages_.push_back(std::move(*image));
          } else {
            // The rest of the note goes ahead without this image.
            NFKLogger::sharedLogger()->logFuncError("-[NTRComposeServiceViewController loadImageFromItemProvider:]",
                                                    "The shared image could not be read and is left out: %@",
                                                    failure->description());
            // failure is set in every path where image is not, so dereferencing it here cannot
            // reach an empty optional.
            sheet->leftOutImages_.push_back({provider, *failure});
          }
          sheet->finishLoadingItem();
        });
      });
}

void NTRComposeServiceViewController::finishLoadingItem() {
  // Resumes a Post made while items were loading. Example: Post is tapped with two images pending;
  // the first finish leaves 1 and the second reaches 0, which calls didSelectPost.
  if (numberOfLoadingItems_ == 0 && isPendingPost_) didSelectPost();
}

void NTRComposeServiceViewController::loadAccounts() {
  std::vector<std::shared_ptr<NTRAccount>> found;
  // Without an account store the list stays empty, and so no account is selected.
  if (auto store = storeManager_->accountStore()) {
    for (const auto& identity : authManager_->availableIdentities()) {
      auto userID = identity->userID();
      // Identities without a user id are skipped, as are those whose id has no account in the
      // store. The identities' order is kept, so the first account is the most recently selected
      // one.
      if (!userID || userID->empty()) continue;
      if (auto account = store->getAccountById(*userID)) found.push_back(std::move(account));
    }
  }
  accounts_ = std::move(found);
  // By default the first account is selected, or none when the list is empty.
  selectedAccount_ = accounts_.empty() ? nullptr : accounts_.front();
  updateAccounts();
}

void NTRComposeServiceViewController::updateAccounts() {
  // With no account the value is an empty string, and it is no longer shown as pending.
  accountsItem_->setValue(selectedAccount_ ? selectedAccount_->accountName().value_or("") : std::string());
  accountsItem_->setValuePending(false);
}

void NTRComposeServiceViewController::loadLabels() {
  auto store = storeManager_->labelStore();
  // Without a selected account or a label store, the label list is empty.
  labels_ = selectedAccount_ && store ? store->labelsForAccount(selectedAccount_) : std::vector<std::shared_ptr<NTRLabel>>{};
}

void NTRComposeServiceViewController::updateLabels() {
  // The sort is stable and a missing name counts as an empty string. Labels without a name are
  // then skipped and not shown.
  std::stable_sort(selectedLabels_.begin(), selectedLabels_.end(),
                   [](const auto& a, const auto& b) { return a->name().value_or("") < b->name().value_or(""); });
  std::string joined;
  bool first = true;
  for (const auto& label : selectedLabels_) {
    auto name = label->name();
    if (!name) continue;
    const std::string shown = NTRSendletConstants::shownLabelName(*name);
    // The first label is shown on its own. Each later label is joined to the accumulated text
    // through joinLabel.
    joined = first ? shown : NTRSendletConstants::joinLabel(shown, joined);
    first = false;
  }
  labelsItem_->setValue(joined);
  labelsItem_->setValuePending(false);
}

std::shared_ptr<NTRSendletAccountPickerController> NTRComposeServiceViewController::createAccountPicker() {
  auto picker = std::make_shared<NTRSendletAccountPickerController>();
  picker->setAccounts(accounts_);
  // An empty id tells the picker that no account is selected.
  picker->setSelectedAccountId(selectedAccount_ ? selectedAccount_->accountId().value_or("") : std::string());
  return picker;
}

std::shared_ptr<NTRSendletLabelPickerController> NTRComposeServiceViewController::createLabelPicker() {
  auto picker = std::make_shared<NTRSendletLabelPickerController>();
  picker->setLabels(labels_);
  // The picker's selection is rebuilt from the current labels, leaving out missing or empty ids.
  picker->selectedLabelIds().clear();
  for (const auto& label : selectedLabels_) {
    auto id = label->labelId();
    if (id && !id->empty()) picker->selectedLabelIds().insert(*id);
  }
  return picker;
}

void NTRComposeServiceViewController::accountPickerControllerDidSelectAccount(NTRSendletAccountPickerController& picker) {
  const std::string& id = picker.selectedAccountId();
  // Choosing the account that is already selected returns here and keeps its chosen labels.
  if (selectedAccount_ && selectedAccount_->accountId() == id) return;
  if (!id.empty()) {
    auto match = std::find_if(accounts_.begin(), accounts_.end(), [&](const auto& a) { return a->accountId() == id; });
    // An id that matches no listed account leaves the selection unchanged. The chosen labels below
    // are still cleared.
    if (match != accounts_.end()) selectedAccount_ = *match;
  }
  popConfigurationViewController();
  updateAccounts();
  // Labels belong to an account, so the old choice is dropped before the new account's labels
  // load.
  selectedLabels_.clear();
  loadLabels();
  updateLabels();
}

void NTRComposeServiceViewController::labelPickerControllerDidSelectLabel(NTRSendletLabelPickerController& picker) {
  selectedLabels_.clear();
  for (const auto& label : labels_) {
    auto id = label->labelId();
    // The selection follows the order of labels_. Ids the picker holds that are not in labels_ are
    // dropped. updateLabels then sorts the selection by name.
    if (id && picker.selectedLabelIds().contains(*id)) selectedLabels_.push_back(label);
  }
  updateLabels();
}
