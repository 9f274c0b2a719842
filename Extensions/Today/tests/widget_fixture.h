// A fixture that shows the widget as the host does, over a container that the stand-in main app
// prepares: its own home, preferences, keychain and container, the widget's bundle, a fixed clock,
// the stand-in event-log service for the impressions, and the accounts the sign-in step finds
// (scripted, with authorisers that answer at once or when the test says).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../../fetcher/tests/FetcherTestSupport.h"
#include "../../../metrics/tests/MetricsTestSupport.h"
#include "Extensions/Today/NTRTodayViewController.h"
#include "Extensions/Today/tests/today_test_support.h"
#include "platform/base/date.h"
#include "platform/ui/window/window.h"
#include "tools/mainapp/tests/mainapp_fixture.h"

namespace widget_test {

using fetchertest::AccountAuthorizer;

// The widget with the accounts step scripted: each account of the signed-in user is authorised at
// once, or (with `deferAuthorization`) when the test runs `pending`.
class TestWidget : public NTRTodayViewController {
 public:
  using NTRTodayViewController::NTRTodayViewController;
  struct Account {
    std::string userId;
    std::string email;
  };
  std::vector<Account> accounts;
  bool deferAuthorization = false;
  std::vector<std::function<void()>> pending;

  void runPendingAuthorizations() {
    auto run = std::move(pending);
    pending.clear();
    for (auto& authorize : run) authorize();
  }

 protected:
  void authorizeAccountsOfUser(const std::string& userId, const AccountAuthorized& authorized) override {
    for (const auto& account : accounts) {
      if (account.userId != userId) continue;
      auto authorizer = std::make_shared<AccountAuthorizer>(account.email);
      auto authorize = [authorized, email = account.email, authorizer] { authorized(email, authorizer); };
      if (deferAuthorization) {
        pending.push_back(authorize);
      } else {
        authorize();
      }
    }
  }
};

using mainapp_test::Outcome;

class WidgetTest : public metricstest::UploadTest {
 protected:
  // 2016-06-15 12:00:00 UTC.
  static constexpr double kNow = 1465992000;

  WidgetTest()
      : folder_(scratchFolder()),
        home_("VELL_HOME", (folder_ / "home").string()),
        preferences_("VELL_PREFERENCES_DIR", (folder_ / "preferences").string()),
        keychain_("VELL_KEYCHAIN_DIR", (folder_ / "keychains").string()),
        container_("VELL_APP_GROUP_CONTAINER", (folder_ / "container").string()),
        bundle_("VELL_MAIN_BUNDLE", VELL_PEEKLET_BUNDLE),
        screen_("VELL_SCREEN_SIZE", "375x667"),
        deviceLocation_("VELL_LOCATION", std::nullopt) {
    platform::ui::AnimationClock::shared().useManualTime(1000);
    clock_ = std::make_shared<platform::ManualClock>(platform::Date::fromSecondsSince1970(kNow));
    platform::setCurrentClock(clock_);
    platform::LocationManager::setDeviceLocation(std::nullopt);
    platform::LocationManager::setAuthorizationStatus(platform::LocationAuthorizationStatus::NotDetermined);
    platform::LocationManager::setAuthorizationAnswer(platform::LocationAuthorizationStatus::AuthorizedWhenInUse);
  }

  ~WidgetTest() override {
    if (window_) {
      window_->setHidden(true);
      window_->setRootViewController(nullptr);
    }
    widget_.reset();
    platform::setCurrentClock(nullptr);
    platform::LocationManager::setDeviceLocation(std::nullopt);
    platform::LocationManager::setAuthorizationStatus(platform::LocationAuthorizationStatus::NotDetermined);
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path containerFolder() const { return folder_ / "container"; }

  // Runs the stand-in main app on the container; the test fails when a command fails.
  void mainApp(const std::string& arguments) {
    const auto run = runCommand(std::string("'") + VELL_MAINAPP + "' --container '" + containerFolder().string() +
                                "' " + arguments);
    ASSERT_EQ(run.status, 0) << arguments << "\n" << run.output;
  }

  static Outcome runCommand(const std::string& commandLine) { return mainapp_test::runCommand(commandLine); }

  // An RFC 3339 text of `seconds` from the fixed now, in UTC.
  static std::string rfc3339(double secondsFromNow) {
    const auto t = static_cast<std::time_t>(kNow + secondsFromNow);
    std::tm parts{};
    ::gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
  }

  // Shows the widget as the host does: load, will appear, did appear in a window.
  void show() {
    widget_ = std::make_shared<TestWidget>(std::make_shared<NTRAnalyticsLogger>(center_, logger_));
    widget_->accounts = accounts_;
    widget_->deferAuthorization = deferAuthorization_;
    context_ = std::make_shared<platform::ExtensionContext>();
    widget_->setExtensionContext(context_);
    window_ = std::make_shared<platform::ui::Window>(platform::ui::Rect{0, 0, 375, 667});
    window_->setRootViewController(widget_);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
  }

  void hide() { window_->setHidden(true); }

  // The rows the widget shows, as "title|content|details".
  std::vector<std::string> rows() {
    std::vector<std::string> shown;
    for (const auto& view : widget_->todayView().notesContainer()->subviews()) {
      auto row = std::static_pointer_cast<NTRTodayNoteRowView>(view);
      if (row->isHidden()) continue;
      shown.push_back(row->title() + "|" + row->content().string() + "|" +
                      row->reminderDetailsLabel()->text().value_or(""));
    }
    return shown;
  }

  std::vector<std::string> titles() {
    std::vector<std::string> shown;
    for (const auto& row : rows()) shown.push_back(row.substr(0, row.find('|')));
    return shown;
  }

  std::string header() { return widget_->todayView().sectionTitle(); }

  std::vector<std::string> openedURLs() const {
    std::vector<std::string> urls;
    for (const auto& url : context_->openedURLs()) urls.push_back(url.absoluteString());
    return urls;
  }

  std::shared_ptr<NTRTodayNoteRowView> row(std::size_t index) {
    return std::static_pointer_cast<NTRTodayNoteRowView>(widget_->todayView().notesContainer()->subviews().at(index));
  }

  std::filesystem::path folder_;
  today_test::ScopedEnv home_, preferences_, keychain_, container_, bundle_, screen_, deviceLocation_;
  std::shared_ptr<platform::ManualClock> clock_;
  std::vector<TestWidget::Account> accounts_{{"u1", "ada@example.test"}};
  bool deferAuthorization_ = false;
  std::shared_ptr<TestWidget> widget_;
  std::shared_ptr<platform::ExtensionContext> context_;
  std::shared_ptr<platform::ui::Window> window_;

 private:
  static std::filesystem::path scratchFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    auto path = std::filesystem::temp_directory_path() /
                ("widget_" + std::to_string(::getpid()) + "_" + test->test_suite_name() + "_" + test->name());
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
  }
};

}  // namespace widget_test
