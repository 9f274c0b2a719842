// The today widget's principal controller. Each time the widget is shown it reads the signed-in user
// id that the main app left in the app-group settings, starts an impressions session for that
// account (code 9098), and fills its view with at most three rows: first the reminders the main app
// published as widget entries (due before tomorrow's midnight, or placed within 50 km of the device),
// time reminders by due date before place reminders by distance, else the account's first three
// active notes. Taps on a row, on the four create buttons or on the show-all row open the main app
// through its deep links and are logged as impressions (queued while no session runs).
//
// The widget never saves to the notes store and never creates it; a store that cannot be set up
// leaves it with the "No notes" row, the buttons and the show-all row.
//
// Main thread only: the host's calls, the view's and rows' taps and the authorisation completions.
// Ownership: owns its store manager, shared settings, auth manager, analytics adapter and location
// manager; its view holds it weakly as delegate, and so do its rows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Extensions/NTRAnalyticsLogger.h"
#include "Extensions/Today/NTRTodayNoteRowView.h"
#include "Extensions/Today/NTRTodayView.h"
#include "fetcher/NFKFetcherAuthorizationProtocol.h"
#include "platform/ext/host/extension_view_controller.h"
#include "platform/ext/location/location_manager.h"
#include "platform/ext/widget/widget_providing.h"
#include "Source/Model/NTRPeekletEntry.h"
#include "Source/Store/NTRSharedUserDefaultsManager.h"
#include "Source/Store/NTRStoreManager.h"

class NTRAccount;
class NTRExtensionsAuthManager;
class NTRTopLevelNode;

// The widget's impression codes.
inline constexpr std::int32_t kNTRIosTodayWidgetView = 9098;
inline constexpr std::int32_t kNTRIosTodayWidgetOpenNote = 9099;
inline constexpr std::int32_t kNTRIosTodayWidgetCreateTextNote = 9100;
inline constexpr std::int32_t kNTRIosTodayWidgetCreateList = 9101;
inline constexpr std::int32_t kNTRIosTodayWidgetCreatePhotoNote = 9102;
inline constexpr std::int32_t kNTRIosTodayWidgetCreateAudioNote = 9103;
inline constexpr std::int32_t kNTRIosTodayWidgetShowAllNotes = 9104;

// How near a place reminder must be to show, in metres (the bound itself is near enough).
inline constexpr double kNTRPlaceReminderRadius = 50000.0;
// Rows the widget shows at most.
inline constexpr std::size_t kNTRTodayMaxRows = 3;

class NTRTodayViewController : public platform::ExtensionViewController,
                               public platform::WidgetProviding,
                               public NTRTodayViewDelegate,
                               public NTRTodayNoteRowViewDelegate {
 public:
  using Entry = std::shared_ptr<NTRPeekletEntry>;
  // Orders two entries: negative when a comes first, 0 when they compare equal.
  using EntryComparator = std::function<int(const Entry& a, const Entry& b)>;
  using Rows = std::vector<std::shared_ptr<NTRTodayNoteRowView>>;

  // What the host makes: the store manager, the shared settings, the auth manager and the analytics
  // adapter, in that order.
  NTRTodayViewController();
  // The same with this analytics adapter (tests give one on their own event log).
  explicit NTRTodayViewController(std::shared_ptr<NTRAnalyticsLogger> analyticsLogger);
  ~NTRTodayViewController() override;

  // --- The host ------------------------------------------------------------------------------
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  // Updates the content and always reports new data.
  void widgetPerformUpdateWithCompletionHandler(platform::WidgetUpdateCompletion completionHandler) override;

  // --- The view and the rows -----------------------------------------------------------------
  void todayViewDidRequestCreateNote(NTRTodayView& view) override;
  void todayViewDidRequestCreateList(NTRTodayView& view) override;
  void todayViewDidRequestCreatePhoto(NTRTodayView& view) override;
  void todayViewDidRequestCreateAudio(NTRTodayView& view) override;
  void todayViewDidRequestViewNotes(NTRTodayView& view) override;
  void todayNoteRowViewDidSelect(NTRTodayNoteRowView& row) override;

  // --- Own operations ------------------------------------------------------------------------
  void updateContent();
  void updateWithRows(const std::optional<Rows>& rows);
  std::shared_ptr<NTRTodayNoteRowView> rowFromNode(const std::shared_ptr<NTRTopLevelNode>& node,
                                                   const std::shared_ptr<NTRAccount>& account);
  static bool isValidEntry(const Entry& entry, platform::Date maxDate,
                           const std::optional<platform::Location>& currentLocation);
  EntryComparator entryComparator();
  void createTopLevelNodeWithHost(const std::optional<std::string>& host);
  void logImpression(std::int32_t code);

  // The deep links: the bare scheme, a create action's host, a note (ids percent-encoded).
  static std::string mainAppURLString();
  static std::string createURLString(const std::string& host);
  static std::string noteURLString(const std::string& noteId, const std::string& accountId);

  // --- State ---------------------------------------------------------------------------------
  NTRTodayView& todayView();
  const std::shared_ptr<NTRStoreManager>& storeManager() const { return storeManager_; }
  const std::shared_ptr<NTRAnalyticsLogger>& analyticsLogger() const { return analyticsLogger_; }
  const std::shared_ptr<platform::LocationManager>& locationManager() const { return locationManager_; }
  const std::optional<platform::Location>& currentLocation() const { return currentLocation_; }
  const std::vector<std::int32_t>& queuedImpressions() const { return queuedImpressions_; }
  bool isAnalyticsLoggerInitialized() const { return isAnalyticsLoggerInitialized_; }
  bool didRequestEndImpressionsSession() const { return didRequestEndImpressionsSession_; }

 protected:
  // One authorised account of the signed-in user: the e-mail address of the authoriser's identity
  // and the authoriser.
  using AccountAuthorized =
      std::function<void(std::optional<std::string> email, std::shared_ptr<NFKFetcherAuthorizationProtocol> authorizer)>;
  // For each available identity whose user id is `userId`, in the order the auth manager lists
  // them, asks for its authoriser; `authorized` runs for each that comes without an error, at once
  // or later on the main thread. A test replaces the accounts here.
  virtual void authorizeAccountsOfUser(const std::string& userId, const AccountAuthorized& authorized);

 private:
  void openURLString(const std::string& text);
  void sessionAuthorized(const std::optional<std::string>& email,
                         const std::shared_ptr<NFKFetcherAuthorizationProtocol>& authorizer);
  std::weak_ptr<NTRTodayViewController> weakSelf();
  static std::shared_ptr<NTRExtensionsAuthManager> makeAuthManager();

  std::shared_ptr<NTRStoreManager> storeManager_;
  std::shared_ptr<NTRSharedUserDefaultsManager> sharedUserDefaults_;
  std::shared_ptr<NTRExtensionsAuthManager> authManager_;
  std::shared_ptr<NTRAnalyticsLogger> analyticsLogger_;
  std::shared_ptr<platform::LocationManager> locationManager_;
  std::optional<platform::Location> currentLocation_;
  std::vector<std::int32_t> queuedImpressions_;
  bool isAnalyticsLoggerInitialized_ = false;
  bool didRequestEndImpressionsSession_ = false;
};
