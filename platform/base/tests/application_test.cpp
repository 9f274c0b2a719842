/*
 * Checks Application's lifecycle states, its notifications, its background tasks and its record of
 * opened URLs. Each test gets a fresh Application that posts to its own NotificationCenter, so no
 * observer or task carries over between tests. The state test observes every post and reads the
 * state inside the handler, which shows whether a state changes before or after its notification.
 * The task tests trace how identifiers are handed out, which end calls are ignored, and which
 * handlers one expiry run calls.
 */
#include "platform/base/application.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

class ApplicationTest : public ::testing::Test {
 protected:
  // Declared before application because members are built in declaration order and application's
  // initializer takes center.
  NotificationCenter center;
  std::shared_ptr<Application> application = std::make_shared<Application>(center);
};

TEST_F(ApplicationTest, HostDrivesStatesAndNotifications) {
  std::vector<std::pair<std::string, ApplicationState>> seen;
  // The empty name with the application as object receives all five notifications below. The state
  // is read inside the handler, so each pair records the state at the moment of posting.
  center.addObserver("", application.get(), nullptr, [&](const Notification& n) {
    EXPECT_EQ(n.objectAs<Application>(), application);
    seen.emplace_back(n.name, application->applicationState());
  });
  // A newly built application starts Active, so the sequence starts by resigning.
  EXPECT_EQ(application->applicationState(), ApplicationState::Active);
  application->resignActive();
  application->enterBackground();
  application->enterForeground();
  application->becomeActive();
  application->terminate();
  // The first four notifications see the new state already set, but will-terminate still sees
  // Active, so terminating does not change the state first.
  const std::vector<std::pair<std::string, ApplicationState>> expected = {
      {"UIApplicationWillResignActiveNotification", ApplicationState::Inactive},
      {"UIApplicationDidEnterBackgroundNotification", ApplicationState::Background},
      {"UIApplicationWillEnterForegroundNotification", ApplicationState::Inactive},
      {"UIApplicationDidBecomeActiveNotification", ApplicationState::Active},
      {"UIApplicationWillTerminateNotification", ApplicationState::Active},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(ApplicationTest, SharedApplicationIsOneObject) {
  EXPECT_EQ(Application::sharedApplication(), Application::sharedApplication());
  EXPECT_NE(Application::sharedApplication(), nullptr);
}

TEST_F(ApplicationTest, BackgroundTasksBeginEndAndExpire) {
  std::vector<std::string> expired;
  BackgroundTaskIdentifier first = kInvalidBackgroundTask;
  // The handler captures first by reference, so when it runs it sees the identifier assigned from
  // this call's return value.
  first = application->beginBackgroundTask("first", [&] {
    expired.push_back("first");
    application->endBackgroundTask(first);  // a well-behaved handler ends its task
  });
  auto second = application->beginBackgroundTask("second", [&] { expired.push_back("second"); });
  auto third = application->beginBackgroundTask("third", [&] { expired.push_back("third"); });
  EXPECT_NE(first, kInvalidBackgroundTask);
  EXPECT_NE(first, second);
  EXPECT_NE(second, third);

  application->endBackgroundTask(third);
  // Ending an already ended task or the invalid identifier changes nothing, as the open list below
  // shows.
  application->endBackgroundTask(third);                   // twice: ignored
  application->endBackgroundTask(kInvalidBackgroundTask);  // ignored
  EXPECT_EQ(application->openBackgroundTaskNames(), (std::vector<std::string>{"first", "second"}));

  // "second" does not end itself and stays open; ended tasks are not expired.
  EXPECT_EQ(application->expireBackgroundTasks(), 1u);
  // Two handlers ran but the count is 1. This matches the one task ("second") still open after the
  // run, while the already ended "third" was never called.
  EXPECT_EQ(expired, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(application->openBackgroundTaskNames(), (std::vector<std::string>{"second"}));
  application->endBackgroundTask(second);
  // With no task open, nothing runs and the count is 0.
  EXPECT_EQ(application->expireBackgroundTasks(), 0u);
}

TEST_F(ApplicationTest, HandlerMayEndAnotherTaskBeforeItExpires) {
  int laterRuns = 0;
  BackgroundTaskIdentifier later = kInvalidBackgroundTask;
  // The first handler runs first and ends "later" before its turn, so the run skips it. This means
  // the run checks each task's open state as it reaches it, not once at the start.
  application->beginBackgroundTask("first", [&] { application->endBackgroundTask(later); });
  later = application->beginBackgroundTask("later", [&] { ++laterRuns; });
  application->expireBackgroundTasks();
  EXPECT_EQ(laterRuns, 0);
}

TEST_F(ApplicationTest, RecordsOpenedURLsInOrder) {
  // Each call returns true, and openedURLs keeps the strings in call order with their query parts
  // unchanged.
  EXPECT_TRUE(application->openURL("comzantorvell://createnote"));
  EXPECT_TRUE(application->openURL("comzantorvell://node/?id=1&accountId=2"));
  EXPECT_EQ(application->openedURLs(),
            (std::vector<std::string>{"comzantorvell://createnote", "comzantorvell://node/?id=1&accountId=2"}));
}

}  // namespace
}  // namespace platform
