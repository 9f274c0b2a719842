// The widget controller's life cycle, taps, deep links and impressions. Choosing the rows is in
// NTRTodayContent.cpp, the accounts step in NTRTodayAccounts.cpp.
#include "Extensions/Today/NTRTodayViewController.h"

#include <limits>

#include "platform/base/percent_encoding.h"
#include "platform/base/url.h"

namespace {

constexpr const char* kScheme = "comzantorvell://";

}  // namespace

// A null adapter is replaced by a default one. Members are built in the order the header declares
// them.
NTRTodayViewController::NTRTodayViewController(std::shared_ptr<NTRAnalyticsLogger> analyticsLogger)
    : storeManager_(std::make_shared<NTRStoreManager>()),
      sharedUserDefaults_(std::make_shared<NTRSharedUserDefaultsManager>()),
      authManager_(makeAuthManager()),
      analyticsLogger_(analyticsLogger ? std::move(analyticsLogger) : std::make_shared<NTRAnalyticsLogger>()) {}

NTRTodayViewController::NTRTodayViewController() : NTRTodayViewController(nullptr) {}

NTRTodayViewController::~NTRTodayViewController() = default;

// Needs the controller to be owned by a shared_ptr. Async completions hold this weak pointer, so a
// completion that arrives after the controller is gone does nothing.
std::weak_ptr<NTRTodayViewController> NTRTodayViewController::weakSelf() {
  return std::static_pointer_cast<NTRTodayViewController>(sharedFromThis());
}

NTRTodayView& NTRTodayViewController::todayView() { return static_cast<NTRTodayView&>(*view()); }

void NTRTodayViewController::loadView() {
  ViewController::loadView();
  auto view = NTRTodayView::make();
  view->setDelegate(std::static_pointer_cast<NTRTodayViewController>(sharedFromThis()));
  setView(view);
}

void NTRTodayViewController::viewDidLoad() {
  ExtensionViewController::viewDidLoad();
  // The main app creates the store; without one the widget shows its "No notes" row.
  std::optional<platform::Error> error;
  storeManager_->setupStore(false, error);
  locationManager_ = std::make_shared<platform::LocationManager>();
  locationManager_->requestWhenInUseAuthorization();
  locationManager_->startUpdatingLocation();
}

void NTRTodayViewController::viewWillAppear(bool animated) {
  ExtensionViewController::viewWillAppear(animated);
  // Each showing starts unauthorised, so later taps queue. Clearing the end request keeps an
  // earlier disappearance from ending the new session.
  isAnalyticsLoggerInitialized_ = false;
  didRequestEndImpressionsSession_ = false;
  const auto userId = sharedUserDefaults_->lastSignedInUserId();
  // With no signed-in id, no session starts, taps stay queued, and a later disappearance only
  // records its end request.
  if (!userId || userId->empty()) return;
  authorizeAccountsOfUser(*userId, [weak = weakSelf()](std::optional<std::string> email,
                                                       std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer) {
    if (auto self = weak.lock()) self->sessionAuthorized(email, authorizer);
  });
}

void NTRTodayViewController::sessionAuthorized(const std::optional<std::string>& email,
                                               const std::shared_ptr<NFKFetcherAuthorizationProtocol>& authorizer) {
  // A null authoriser is ignored. The completion may run once per account, and each run starts a
  // session and logs the view impression again.
  if (!authorizer) return;
  analyticsLogger_->startImpressionsSessionForUser(email, authorizer);
  isAnalyticsLoggerInitialized_ = true;
  analyticsLogger_->logImpression(kNTRIosTodayWidgetView);
  // Taps made while the session was being authorised go in now, in their order.
  const auto queued = std::move(queuedImpressions_);
  queuedImpressions_.clear();
  for (auto code : queued) analyticsLogger_->logImpression(code);
  // An end that was deferred because the widget disappeared before authorisation finished happens
  // here, after the queued taps.
  if (didRequestEndImpressionsSession_) analyticsLogger_->endImpressionsSession();
}

void NTRTodayViewController::viewDidAppear(bool animated) {
  ExtensionViewController::viewDidAppear(animated);
  updateContent();
}

void NTRTodayViewController::viewDidLayoutSubviews() {
  ExtensionViewController::viewDidLayoutSubviews();
  const auto& root = view();
  // Passing the maximum height asks only for the height of the rows the layout shows, e.g. width
  // 320 gives 320 by that rows height.
  setPreferredContentSize(root->sizeThatFits({root->bounds().width(), std::numeric_limits<double>::max()}));
}

void NTRTodayViewController::viewWillDisappear(bool animated) {
  ExtensionViewController::viewWillDisappear(animated);
  // Ends the session only once one is running; otherwise sessionAuthorized ends it later.
  if (isAnalyticsLoggerInitialized_) {
    analyticsLogger_->endImpressionsSession();
  } else {
    didRequestEndImpressionsSession_ = true;
  }
}

void NTRTodayViewController::widgetPerformUpdateWithCompletionHandler(platform::WidgetUpdateCompletion completionHandler) {
  updateContent();
  // The completion runs synchronously after the update. A null completion is skipped.
  if (completionHandler) completionHandler(platform::WidgetUpdateResult::NewData);
}

void NTRTodayViewController::todayViewDidRequestCreateNote(NTRTodayView&) {
  createTopLevelNodeWithHost("createnote");
  logImpression(kNTRIosTodayWidgetCreateTextNote);
}

void NTRTodayViewController::todayViewDidRequestCreateList(NTRTodayView&) {
  createTopLevelNodeWithHost("createlist");
  logImpression(kNTRIosTodayWidgetCreateList);
}

void NTRTodayViewController::todayViewDidRequestCreatePhoto(NTRTodayView&) {
  createTopLevelNodeWithHost("createphoto");
  logImpression(kNTRIosTodayWidgetCreatePhotoNote);
}

void NTRTodayViewController::todayViewDidRequestCreateAudio(NTRTodayView&) {
  createTopLevelNodeWithHost("createaudio");
  logImpression(kNTRIosTodayWidgetCreateAudioNote);
}

void NTRTodayViewController::todayViewDidRequestViewNotes(NTRTodayView&) {
  createTopLevelNodeWithHost(std::nullopt);
  logImpression(kNTRIosTodayWidgetShowAllNotes);
}

void NTRTodayViewController::todayNoteRowViewDidSelect(NTRTodayNoteRowView& row) {
  // A row needs both ids for a note link; otherwise it opens the main app. The impression is
  // logged either way.
  if (!row.accountId().empty() && !row.noteId().empty()) {
    openURLString(noteURLString(row.noteId(), row.accountId()));
  } else {
    openURLString(mainAppURLString());
  }
  logImpression(kNTRIosTodayWidgetOpenNote);
}

void NTRTodayViewController::createTopLevelNodeWithHost(const std::optional<std::string>& host) {
  const bool signedIn = sharedUserDefaults_->lastSignedInUserId().has_value();
  openURLString(signedIn && host && !host->empty() ? createURLString(*host) : mainAppURLString());
}

std::string NTRTodayViewController::mainAppURLString() { return kScheme; }

std::string NTRTodayViewController::createURLString(const std::string& host) { return kScheme + host; }

std::string NTRTodayViewController::noteURLString(const std::string& noteId, const std::string& accountId) {
  // Ids are percent-encoded, so that no id can add to or change the link's query.
  const auto unreserved = platform::CharacterSet::unreserved();
  return std::string(kScheme) + "node/?id=" + platform::addingPercentEncoding(noteId, unreserved) +
         "&accountId=" + platform::addingPercentEncoding(accountId, unreserved);
}

void NTRTodayViewController::openURLString(const std::string& text) {
  const auto& context = extensionContext();
  // Without an extension context nothing opens.
  if (!context) return;
  auto url = platform::Url::parse(text);
  // Text that does not parse falls back to the bare scheme.
  if (!url) url = platform::Url::parse(mainAppURLString());
  if (url) context->openURL(*url);
}

void NTRTodayViewController::logImpression(std::int32_t code) {
  // Before a session exists, codes are queued in tap order and replayed by sessionAuthorized.
  if (isAnalyticsLoggerInitialized_) {
    analyticsLogger_->logImpression(code);
  } else {
    queuedImpressions_.push_back(code);
  }
}
