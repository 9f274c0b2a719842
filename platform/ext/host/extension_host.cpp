// The host's run: launch (bundle, principal class, context, window), the request on the main run
// loop, and the close (disappearance, background time, termination), with its printed lines.
#include "platform/ext/host/extension_host.h"

#include <iostream>
#include <ostream>
#include <sstream>

#include "platform/base/application.h"
#include "platform/base/class_registry.h"
#include "platform/dispatch/run_loop.h"
#include "platform/dispatch/run_main_loop.h"
#include "platform/ui/picture/picture.h"
#include "platform/ui/window/screen.h"

namespace platform {
namespace {

double secondsUntil(MonotonicTime deadline) {
  auto left = std::chrono::duration<double>(deadline - MonotonicClock::now()).count();
  return left > 0 ? left : 0;
}

// One pass over what the main run loop has ready (queued blocks, due timers).
void turnMainLoopOnce() { RunLoop::main()->runInMode(kRunLoopDefaultMode, 0); }

Error hostError(ExtensionHostErrorCode code, std::string description) {
  return Error::withDescription(kExtensionHostErrorDomain, code, std::move(description));
}

// A text on one line: a line break would break the line format. Inside a quoted field a double
// quote would end the field early, so it becomes a single one there.
std::string oneLine(const std::string& text, bool quoted = false) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n' || c == '\r') out += ' ';
    else if (quoted && c == '"') out += '\'';
    else out += c;
  }
  return out;
}

}  // namespace

bool ExtensionHostSession::deadlinePassed() const { return MonotonicClock::now() >= deadline_; }

bool ExtensionHostSession::runUntil(const std::function<bool()>& condition) {
  runMainLoopUntil(
      [&] {
        reportApplicationURLs();
        return condition() || finished_ || context_->isRequestFinished();
      },
      secondsUntil(deadline_));
  reportApplicationURLs();
  return condition();
}

void ExtensionHostSession::reportApplicationURLs() {
  const auto urls = Application::sharedApplication()->openedURLs();
  for (; reportedApplicationURLs_ < urls.size(); ++reportedApplicationURLs_) {
    output() << "host: open-url " << urls[reportedApplicationURLs_] << std::endl;
  }
}

Expected<void> ExtensionHostSession::writePicture(const std::filesystem::path& file) {
  window_->layoutIfNeeded();
  auto picture = ui::pictureOfView(*window_);
  if (!picture.ok()) return picture.error();
  auto written = ui::writePicture(*picture, file);
  if (!written.ok()) return written.error();
  output() << "host: picture " << file.string() << std::endl;
  return {};
}

// The steps of one run; a friend of the session so that it can fill it in.
class ExtensionHostRun {
 public:
  explicit ExtensionHostRun(const ExtensionHostOptions& options) : options_(options) {
    session_.output_ = options.output ? options.output : &std::cout;
  }

  int run() {
    // The classes' start-up work (transfers an earlier process left) comes before any of the
    // extension's code runs.
    ClassRegistry::shared().runLoadFunctions();
    session_.deadline_ = deadlineAfter(options_.deadlineSeconds);
    // Only what this run asks for is reported.
    session_.reportedApplicationURLs_ = Application::sharedApplication()->openedURLs().size();
    if (auto launched = launch(); !launched.ok()) {
      out() << "host: failed " << oneLine(launched.error().localizedDescription()) << std::endl;
      return static_cast<int>(ExtensionHostStatus::LaunchFailed);
    }
    appear();
    if (options_.afterAppear) options_.afterAppear(session_);
    session_.runUntil([] { return false; });
    ExtensionHostStatus status = outcome();
    close();
    return static_cast<int>(status);
  }

 private:
  std::ostream& out() { return *session_.output_; }

  Expected<void> launch() {
    std::filesystem::path folder =
        options_.bundlePath ? *options_.bundlePath : Bundle::mainBundle()->bundlePath();
    auto description = loadExtensionBundle(folder);
    if (!description.ok()) return description.error();
    session_.bundle_ = std::move(description).value();

    const std::string& name = session_.bundle_.principalClass;
    if (!ClassRegistry::shared().hasClass(name)) {
      return hostError(kExtensionHostClassNotFound, "No class is named \"" + name + "\".");
    }
    session_.controller_ = ClassRegistry::shared().create<ExtensionViewController>(name);
    if (!session_.controller_) {
      return hostError(kExtensionHostClassNotController,
                       "The class \"" + name + "\" is not an extension view controller.");
    }

    session_.context_ = std::make_shared<ExtensionContext>(options_.inputItems);
    ExtensionContextObserver observer;
    observer.urlOpened = [this](const Url& url) { out() << "host: open-url " << url.absoluteString() << std::endl; };
    observer.requestCompleted = [this](const std::vector<ExtensionItem>& items) {
      out() << "host: completed items=" << items.size() << std::endl;
    };
    observer.requestCancelled = [this](const Error& error) {
      out() << "host: cancelled domain=" << error.domain() << " code=" << error.code() << " description=\""
            << oneLine(error.localizedDescription(), true) << "\"" << std::endl;
    };
    session_.context_->setObserver(std::move(observer));
    session_.controller_->setExtensionContext(session_.context_);
    return {};
  }

  // Shows the principal's view: load, will appear, did appear; then the application is active.
  void appear() {
    ui::Rect frame = ui::Screen::main().bounds();
    if (options_.windowSize) frame = ui::Rect{{0, 0}, *options_.windowSize};
    session_.window_ = std::make_shared<ui::Window>(frame);
    session_.window_->setRootViewController(session_.controller_);
    session_.window_->makeKeyAndVisible();
    session_.window_->layoutIfNeeded();
    Application::sharedApplication()->becomeActive();
  }

  ExtensionHostStatus outcome() {
    switch (session_.context_->requestState()) {
      case RequestState::Completed: return ExtensionHostStatus::Completed;
      case RequestState::Cancelled: return ExtensionHostStatus::Cancelled;
      case RequestState::Open: break;
    }
    if (session_.finished_) {
      out() << "host: finished" << std::endl;
      return ExtensionHostStatus::Completed;
    }
    out() << "host: timed-out after=" << options_.deadlineSeconds << "s" << std::endl;
    return ExtensionHostStatus::TimedOut;
  }

  // The view goes, the application resigns and enters the background; work the extension started
  // under a background task gets its grace time, then is told its time is over. Work begun while
  // the program terminates (a will-terminate observer's last upload) gets what is left of the same
  // grace and is expired too: nothing the extension began is still open when the run returns.
  void close() {
    turnMainLoopOnce();  // completion handlers queued by the end of the request
    auto application = Application::sharedApplication();
    application->resignActive();
    session_.window_->setHidden(true);
    application->enterBackground();
    const MonotonicTime graceEnds = deadlineAfter(options_.backgroundGraceSeconds);
    finishBackgroundTasks(*application, graceEnds);
    application->terminate();
    session_.window_->setRootViewController(nullptr);
    turnMainLoopOnce();
    finishBackgroundTasks(*application, graceEnds);
    session_.reportApplicationURLs();
    // The extension may keep the context past the run; what it does with it then reaches no one.
    session_.context_->setObserver({});
  }

  // Turns the main loop until no background task is open or the grace ends, then expires the
  // tasks still open and runs what their expiry queued.
  void finishBackgroundTasks(Application& application, MonotonicTime graceEnds) {
    runMainLoopUntil(
        [&] {
          session_.reportApplicationURLs();
          return application.openBackgroundTaskNames().empty();
        },
        secondsUntil(graceEnds));
    application.expireBackgroundTasks();
    turnMainLoopOnce();
  }

  const ExtensionHostOptions& options_;
  ExtensionHostSession session_;
};

int runExtensionHost(const ExtensionHostOptions& options) {
  ExtensionHostRun run(options);
  return run.run();
}

}  // namespace platform
