/*
 * Drives runExtensionHost end to end with a TestPrincipal controller whose behaviour is set by the
 * global Script. The controller records view life-cycle calls and application notifications into
 * events, then completes, cancels or leaves open the request on later main-queue turns, and may
 * begin background tasks. Each test edits script and options_, runs the host, and checks the exit
 * status, the "host:" lines written to options_.output, and the order of events. SetUp resets the
 * globals, because the registered classes and notification handlers reach them across tests.
 */
#include "platform/ext/host/extension_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/base/application.h"
#include "platform/base/class_registry.h"
#include "platform/base/file_io.h"
#include "platform/base/tests/test_support.h"
#include "platform/dispatch/dispatch_queue.h"
#include "platform/ext/host/tests/host_test_support.h"
#include "platform/ui/window/screen.h"

namespace platform {
namespace {

using host_test::extensionInfo;
using host_test::writeInfo;
using test_support::TempFolder;

// What the test principal does once it has appeared, and as it goes.
struct Script {
  // How the request ends after did-appear; StayOpen leaves the ending to the deadline or to
  // afterAppear.
  enum class End { Complete, Cancel, StayOpen } end = End::Complete;
  // When not empty, this URL is opened through the context in the same turn that ends the request.
  std::string openURL;
  // Opened through the application object, a turn of the main loop before the request ends.
  std::string applicationURL;
  // EndsSoon ends the task two main-queue turns after it begins. NeverEnds leaves it to the
  // expiration handler.
  enum class Background { None, EndsSoon, NeverEnds } background = Background::None;
  // Begun as the application terminates (an observer's last upload) rather than as the view goes.
  bool backgroundBegunAtTerminate = false;
};

// Read and written by the registered principal class and by the notification lambdas, which carry
// no state of their own.
Script script;
std::vector<std::string> events;
bool backgroundWorkDone = false;
bool backgroundExpired = false;

// Begins the script's background work, as an extension begins an upload.
void beginBackgroundWork() {
  auto application = Application::sharedApplication();
  if (script.background == Script::Background::None) return;
  // The identifier lives in a shared_ptr because the expiration handler must capture it before
  // beginBackgroundTask returns and assigns it.
  auto task = std::make_shared<BackgroundTaskIdentifier>();
  *task = application->beginBackgroundTask("upload", [application, task] {
    backgroundExpired = true;
    application->endBackgroundTask(*task);
  });
  if (script.background == Script::Background::EndsSoon) {
    // Work that needs further turns of the main loop after the view has gone.
    DispatchQueue::main()->async([application, task] {
      DispatchQueue::main()->async([application, task] {
        backgroundWorkDone = true;
        application->endBackgroundTask(*task);
      });
    });
  }
}

class TestPrincipal : public ExtensionViewController {
 public:
  // Records the input item count, or "no-context" when no context was attached before the view
  // loaded.
  void viewDidLoad() override {
    auto context = extensionContext();
    events.push_back("load items=" + (context ? std::to_string(context->inputItems().size()) : "no-context"));
  }
  void viewWillAppear(bool) override { events.push_back("will-appear"); }
  void viewDidAppear(bool) override {
    events.push_back("did-appear");
    auto context = extensionContext();
    // The first hop opens the application URL. One turn later the second hop opens the context URL
    // and ends the request, so the open-url line is printed before the request's end.
    DispatchQueue::main()->async([context] {
      if (!script.applicationURL.empty()) Application::sharedApplication()->openURL(script.applicationURL);
      DispatchQueue::main()->async([context] {
        if (!script.openURL.empty()) context->openURL(*Url::parse(script.openURL));
        if (script.end == Script::End::Complete) context->completeRequestReturningItems({ExtensionItem{}});
        if (script.end == Script::End::Cancel) {
          context->cancelRequestWithError(Error::withDescription("TestDomain", 9, "Gave up.\nSecond line"));
        }
      });
    });
  }
  void viewWillDisappear(bool) override { events.push_back("will-disappear"); }
  void viewDidDisappear(bool) override {
    events.push_back("did-disappear");
    // Unless the script defers it to termination, background work starts here, after the view is
    // gone.
    if (!script.backgroundBegunAtTerminate) beginBackgroundWork();
  }
};

// Used by the launch-failure test: one is a view controller of the wrong kind, the other is no
// controller at all.
class PlainViewController : public ui::ViewController {};
struct NotAController {};

class ExtensionHostTest : public ::testing::Test {
 protected:
  // The registry is process-wide, so these classes are registered once per suite.
  static void SetUpTestSuite() {
    auto& registry = ClassRegistry::shared();
    registry.registerClass<TestPrincipal>("TestPrincipal");
    registry.registerClass<PlainViewController>("PlainViewController");
    registry.registerClass<NotAController>("NotAController");
  }

  void SetUp() override {
    script = Script{};
    events.clear();
    backgroundWorkDone = backgroundExpired = false;
    // Each test starts with a valid bundle whose principal is TestPrincipal, a 300x200 window and
    // a 30-second deadline, long enough that only the deadline test times out.
    writeInfo(folder_ / "Test.appex", extensionInfo("TestPrincipal"));
    options_.bundlePath = folder_ / "Test.appex";
    options_.output = &output_;
    options_.windowSize = ui::Size{300, 200};
    options_.deadlineSeconds = 30;
    auto& center = NotificationCenter::defaultCenter();
    for (const char* name : {kApplicationDidBecomeActiveNotification, kApplicationWillResignActiveNotification,
                             kApplicationDidEnterBackgroundNotification, kApplicationWillTerminateNotification}) {
      // Each of the four application notifications appends its name to events, so tests can check
      // where it falls among the view calls.
      observers_.push_back(center.addObserver(name, nullptr, nullptr,
                                              [](const Notification& n) { events.push_back(n.name); }));
    }
    // This extra will-terminate observer starts background work only for scripts that ask for it
    // at termination.
    observers_.push_back(center.addObserver(kApplicationWillTerminateNotification, nullptr, nullptr,
                                            [](const Notification&) {
                                              if (script.backgroundBegunAtTerminate) beginBackgroundWork();
                                            }));
  }
  void TearDown() override {
    // Removes the observers so later tests no longer record into events.
    for (auto& token : observers_) NotificationCenter::defaultCenter().removeObserver(token);
  }

  int run() { return runExtensionHost(options_); }

  TempFolder folder_;
  ExtensionHostOptions options_;
  std::ostringstream output_;
  std::vector<NotificationCenter::ObserverToken> observers_;
};

TEST_F(ExtensionHostTest, CompletedRequestRunsTheWholeLifeCycle) {
  options_.inputItems.resize(2);
  script.openURL = "comzantorvell://createnote";
  // The output lists the opened URL, then the count of the one item the principal returned.
  EXPECT_EQ(run(), static_cast<int>(ExtensionHostStatus::Completed));
  EXPECT_EQ(output_.str(), "host: open-url comzantorvell://createnote\nhost: completed items=1\n");
  // The application becomes active after did-appear and resigns before will-disappear; entering
  // the background and terminating follow did-disappear.
  const std::vector<std::string> expected{
      "load items=2",  // the context is there before the view loads
      "will-appear",
      "did-appear",
      kApplicationDidBecomeActiveNotification,
      kApplicationWillResignActiveNotification,
      "will-disappear",
      "did-disappear",
      kApplicationDidEnterBackgroundNotification,
      kApplicationWillTerminateNotification,
  };
  EXPECT_EQ(events, expected);
}

// A class's load function (start-up work such as taking up what an earlier process left) runs at
// the host's start, before the principal controller is made, and once per process.
TEST_F(ExtensionHostTest, ClassLoadFunctionsRunBeforeThePrincipalIsMadeAndOnce) {
  // The load function is new to this test. It runs on the first run before "load items=0", and not
  // at all on the second run, so it runs once per process, not once per run.
  ClassRegistry::shared().registerLoadFunction("HostTestLoader", [] { events.push_back("class-load"); });
  EXPECT_EQ(run(), 0);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "class-load");
  EXPECT_EQ(events.at(1), "load items=0");
  events.clear();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(std::count(events.begin(), events.end(), "class-load"), 0);
}

TEST_F(ExtensionHostTest, UrlsOpenedThroughTheApplicationArePrintedOncePerRun) {
  script.applicationURL = "comzantorvell://node/?id=n1&accountId=a1";
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(output_.str(), "host: open-url comzantorvell://node/?id=n1&accountId=a1\nhost: completed items=1\n");

  // A later run reports only what it opened itself.
  script.applicationURL = "comzantorvell://createnote";
  // Clearing output_ between runs lets the second check show the first run's URL is not printed
  // again.
  output_.str("");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(output_.str(), "host: open-url comzantorvell://createnote\nhost: completed items=1\n");
}

TEST_F(ExtensionHostTest, AContextKeptPastTheRunReachesNoOne) {
  script.end = Script::End::StayOpen;
  std::shared_ptr<ExtensionContext> kept;
  // afterAppear runs once the view has appeared; finish() ends the session while the request stays
  // open.
  options_.afterAppear = [&](ExtensionHostSession& session) {
    kept = session.context();
    session.finish();
  };
  {
    std::ostringstream shortLived;
    options_.output = &shortLived;
    // shortLived is destroyed here, but the context lives on in kept.
    EXPECT_EQ(run(), 0);
  }
  // The run and its output are gone: a late end of the request must not write anywhere.
  EXPECT_TRUE(kept->completeRequestReturningItems({}));
  kept->openURL(*Url::parse("comzantorvell://"));
}

TEST_F(ExtensionHostTest, CancelledRequestPrintsItsErrorOnOneLineAndFails) {
  script.end = Script::End::Cancel;
  EXPECT_EQ(run(), static_cast<int>(ExtensionHostStatus::Cancelled));
  // The description's newline becomes a space, so the whole report stays on one line.
  EXPECT_EQ(output_.str(), "host: cancelled domain=TestDomain code=9 description=\"Gave up. Second line\"\n");
}

TEST_F(ExtensionHostTest, OpenRequestEndsAtTheDeadline) {
  script.end = Script::End::StayOpen;
  // With a 0.05 s deadline the request times out, and the printed after= value is the deadline as
  // given.
  options_.deadlineSeconds = 0.05;
  EXPECT_EQ(run(), static_cast<int>(ExtensionHostStatus::TimedOut));
  EXPECT_EQ(output_.str(), "host: timed-out after=0.05s\n");
  EXPECT_EQ(events.back(), kApplicationWillTerminateNotification) << "the view still goes and the app closes";
}

TEST_F(ExtensionHostTest, ProgramMayEndTheSessionWithoutARequestEnd) {
  script.end = Script::End::StayOpen;
  bool sawController = false;
  options_.afterAppear = [&](ExtensionHostSession& session) {
    sawController = std::dynamic_pointer_cast<TestPrincipal>(session.controller()) != nullptr;
    EXPECT_EQ(session.bundle().principalClass, "TestPrincipal");
    // The window takes its 300x200 size from options_.windowSize.
    EXPECT_EQ(session.window()->frame().size, (ui::Size{300, 200}));
    session.finish();
  };
  EXPECT_EQ(run(), static_cast<int>(ExtensionHostStatus::Completed));
  EXPECT_TRUE(sawController);
  EXPECT_EQ(output_.str(), "host: finished\n");
}

TEST_F(ExtensionHostTest, SessionRunUntilStopsWhenTheRequestEnds) {
  options_.afterAppear = [&](ExtensionHostSession& session) {
    // runUntil returns false because the request ended; its predicate never holds.
    EXPECT_FALSE(session.runUntil([] { return false; })) << "returns once the request completed";
    EXPECT_TRUE(session.context()->isRequestFinished());
    EXPECT_FALSE(session.deadlinePassed());
  };
  EXPECT_EQ(run(), 0);
}

TEST_F(ExtensionHostTest, WritesAPictureOfTheWindow) {
  auto file = folder_ / "shot.png";
  // The PNG is measured in pixels, so on a screen of scale 2 the 300x200 window gives a 600x400
  // picture.
  options_.afterAppear = [&](ExtensionHostSession& session) { ASSERT_TRUE(session.writePicture(file).ok()); };
  EXPECT_EQ(run(), 0);
  auto picture = Image::decodeFile(file);
  ASSERT_TRUE(picture.ok());
  const double scale = ui::Screen::main().scale();
  EXPECT_EQ(picture->pixelSize(), (PixelSize{static_cast<int>(300 * scale), static_cast<int>(200 * scale)}));
  EXPECT_NE(output_.str().find("host: picture " + file.string() + "\n"), std::string::npos);
}

TEST_F(ExtensionHostTest, BackgroundWorkStartedAsTheViewGoesGetsToFinish) {
  script.background = Script::Background::EndsSoon;
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(backgroundWorkDone);
  EXPECT_FALSE(backgroundExpired);
}

TEST_F(ExtensionHostTest, BackgroundWorkThatNeverEndsIsExpiredAfterTheGrace) {
  script.background = Script::Background::NeverEnds;
  // With a 0.05 s grace the never-ending task is expired. Its handler ends it, so no task name
  // stays open.
  options_.backgroundGraceSeconds = 0.05;
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(backgroundExpired);
  EXPECT_TRUE(Application::sharedApplication()->openBackgroundTaskNames().empty());
}

struct TerminateWorkCase {
  Script::Background background;
  bool finishes;  // else it is expired
};

// Nothing the extension began is still open when the run returns: the program would exit under it.
TEST_F(ExtensionHostTest, BackgroundWorkBegunAsTheApplicationTerminatesFinishesOrIsExpiredBeforeTheRunEnds) {
  // EndsSoon gets a 10 s grace so it can finish; NeverEnds gets 0.05 s so it is expired.
  const TerminateWorkCase cases[] = {{Script::Background::EndsSoon, true}, {Script::Background::NeverEnds, false}};
  for (const auto& terminateCase : cases) {
    SCOPED_TRACE(terminateCase.finishes ? "work that ends soon" : "work that never ends");
    script.background = terminateCase.background;
    script.backgroundBegunAtTerminate = true;
    // Reset per case, since SetUp runs only once for the whole loop.
    backgroundWorkDone = backgroundExpired = false;
    options_.backgroundGraceSeconds = terminateCase.finishes ? 10 : 0.05;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(backgroundWorkDone, terminateCase.finishes);
    EXPECT_EQ(backgroundExpired, !terminateCase.finishes);
    EXPECT_TRUE(Application::sharedApplication()->openBackgroundTaskNames().empty());
  }
}

struct LaunchFailureCase {
  const char* principal;
  const char* message;
};

TEST_F(ExtensionHostTest, LaunchFailuresAreReportedAndShowNothing) {
  // An unknown class, a plain view controller and a type that is no controller at all each give
  // LaunchFailed and their own message.
  const LaunchFailureCase cases[] = {
      {"NoSuchClass", "host: failed No class is named \"NoSuchClass\".\n"},
      {"PlainViewController", "host: failed The class \"PlainViewController\" is not an extension view controller.\n"},
      {"NotAController", "host: failed The class \"NotAController\" is not an extension view controller.\n"},
  };
  for (const auto& c : cases) {
    // Rewrites Info.plist with this case's principal. events must stay empty, because no view is
    // made and no notification is posted.
    writeInfo(folder_ / "Test.appex", extensionInfo(c.principal));
    output_.str("");
    events.clear();
    EXPECT_EQ(run(), static_cast<int>(ExtensionHostStatus::LaunchFailed)) << c.principal;
    EXPECT_EQ(output_.str(), c.message);
    EXPECT_TRUE(events.empty()) << "no view and no life-cycle notification";
  }
  options_.bundlePath = folder_ / "Missing.appex";
  output_.str("");
  // A missing bundle fails before any class lookup; rfind at position 0 checks that the output
  // starts with the prefix.
  EXPECT_EQ(run(), static_cast<int>(ExtensionHostStatus::LaunchFailed));
  EXPECT_EQ(output_.str().rfind("host: failed No extension bundle", 0), 0u) << output_.str();
}

#ifdef VELL_HOST_PROBE
// The bundle that vell_add_appex makes, found beside the program, with the host's printed lines and
// exit status as a person running it sees them.
TEST(ExtensionHostProgram, RunsFromItsBundleFolder) {
  // Runs the built probe as a child process. The checks below expect exit code 0 for completed and
  // finished runs, 1 for cancelled and 2 for timed out.
  auto completed = test_support::runProcess({VELL_HOST_PROBE, "--text", "shared", "--open", "comzantorvell://", "--complete"});
  EXPECT_EQ(completed.exitCode, 0);
  EXPECT_EQ(completed.output,
            "probe: greeting Hello from the probe\n"
            "probe: model present\n"
            "probe: resource present\n"
            "probe: version " VELL_APPEX_VERSION " (7)\n"
            "probe: item shared\n"
            "host: open-url comzantorvell://\n"
            "host: completed items=0\n");

  auto cancelled = test_support::runProcess({VELL_HOST_PROBE, "--cancel"});
  EXPECT_EQ(cancelled.exitCode, 1);
  EXPECT_NE(cancelled.output.find("host: cancelled domain=ProbeDomain code=42 description=\"The probe gave up.\"\n"),
            std::string::npos);

  auto timedOut = test_support::runProcess({VELL_HOST_PROBE, "--deadline", "0.05"});
  EXPECT_EQ(timedOut.exitCode, 2);
  EXPECT_NE(timedOut.output.find("host: timed-out"), std::string::npos);

  auto finished = test_support::runProcess({VELL_HOST_PROBE, "--finish"});
  EXPECT_EQ(finished.exitCode, 0);
  EXPECT_NE(finished.output.find("host: finished\n"), std::string::npos);
}
#endif

}  // namespace
}  // namespace platform
