// The event-log logger's queue still works while the program exits (an upload answered, or a flush
// asked for, just before main returned): what it uses lives for the whole process (see
// exit_test_support.h).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "metrics/ZVLAppGroups.h"
#include "metrics/ZVLFellwoodLogger.h"
#include "metrics/ZVLNetworkActivityIndicator.h"
#include "metrics/ZVLPseudonymousIDStore.h"
#include "platform/base/tests/exit_test_support.h"
#include "platform/base/user_defaults.h"
#include "platform/dispatch/dispatch_queue.h"

namespace {

namespace fs = std::filesystem;
using platform::test_support::UseAfterStaticsCase;

// A logger of this process's own, in a folder of its own that the second use removes. Each use
// logs an event under a new build, so that the logger describes the client afresh, and waits on the
// logger's queue until the event is in its file.
void logAnEventOnTheLoggersQueue() {
  static int uses = 0;
  static const fs::path* folder = new fs::path(fs::temp_directory_path() /
                                               ("vell-metrics-exit-" + std::to_string(::getpid())));
  static const auto* logger = [] {
    ZVLFellwoodLoggerEnvironment environment;
    environment.logDirectory = *folder / "queue";
    environment.application = std::make_shared<platform::Application>();
    environment.scheduleAfter = [](std::int64_t, std::function<void()>) {};
    environment.pseudonymousIDStore = std::make_shared<ZVLPseudonymousIDStore>(
        "group.exit-test", platform::UserDefaults::makeWithFile(*folder / "defaults.plist"));
    return new std::shared_ptr<ZVLFellwoodLogger>(ZVLFellwoodLogger::make(std::move(environment)));
  }();
  (*logger)->setApplicationBuild(std::to_string(++uses));
  auto event = LogEvent::message();
  event->setEventCode(9098);
  (*logger)->logEvent(event, 7, "someone@example.com");
  (*logger)->queue()->sync([] {});
  if (uses == 2) {
    std::error_code ignored;
    fs::remove_all(*folder, ignored);
  }
}

const UseAfterStaticsCase kMetricsObjectCases[] = {
    {"an event logged on the logger's queue", logAnEventOnTheLoggersQueue},
    {"the app group's name", [] { (void)ZVLAppGroups::sharedAppGroupName(); }},
    {"the network activity indicator",
     [] { (void)ZVLNetworkActivityIndicator::defaultNetworkActivityIndicator()->isIndicatorVisible(); }},
};

TEST(ProcessObjectsAtExit, TheEventLogLoggerWorksSafelyWhileTheProgramExits) {
  for (const auto& useCase : kMetricsObjectCases) platform::test_support::expectUsableAfterTheStaticsWent(useCase);
}

}  // namespace
