// The extension host: what a program of an extension bundle runs in `main` to play the system that
// would start it. It runs the classes' load functions (ClassRegistry), loads the bundle description
// (the folder holding the program, or one given), creates the principal controller by its class
// name, gives it the request's context with its input items, shows its view in a window of the
// given size (load, will appear, did appear), posts the application's life-cycle notifications,
// turns the main run loop until the request completes or is cancelled, the program ends the
// session, or the deadline passes, then lets the view disappear and prints what it received. It
// knows nothing of what the extension does.
//
// Usage, in a program's main (the principal class registered first):
//
//   platform::ClassRegistry::shared().registerClass<MyController>("MyController");
//   platform::ExtensionHostOptions options;
//   options.inputItems = {...};                      // built from the command line
//   options.deadlineSeconds = 60;
//   options.afterAppear = [&](platform::ExtensionHostSession& session) {
//     // play the user: session.controller(), session.runUntil(...), session.writePicture(...);
//     // a widget without a request to complete calls session.finish() when its script is done.
//   };
//   return platform::runExtensionHost(options);
//
// Lines printed (one event each, stable for scripts to read):
//   host: open-url <url>                            (through the context or the application object)
//   host: picture <path>
//   host: completed items=<n>
//   host: cancelled domain=<domain> code=<code> description="<text>"
//   host: finished                                  (the program ended the session itself)
//   host: timed-out after=<seconds>s
//   host: failed <error description>                (the bundle or class could not be loaded)
//
// Main thread only: runExtensionHost turns the main run loop and returns when the run is over.
#pragma once

#include <filesystem>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/error.h"
#include "platform/dispatch/monotonic_time.h"
#include "platform/ext/host/extension_bundle.h"
#include "platform/ext/host/extension_context.h"
#include "platform/ext/host/extension_item.h"
#include "platform/ext/host/extension_view_controller.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/window/window.h"

namespace platform {

// The program's exit status for each way a run ends.
enum class ExtensionHostStatus : int {
  Completed = 0,     // the request completed, or the program ended the session
  Cancelled = 1,     // the extension cancelled the request
  TimedOut = 2,      // the deadline passed with the request still open
  LaunchFailed = 3,  // the bundle or the principal class could not be loaded
};

class ExtensionHostSession;

struct ExtensionHostOptions {
  // The bundle folder; by default the main bundle (the folder holding the program).
  std::optional<std::filesystem::path> bundlePath;
  // The window's size in points; by default the main screen's bounds.
  std::optional<ui::Size> windowSize;
  std::vector<ExtensionItem> inputItems;
  // From the start of the request to the host giving up on it.
  double deadlineSeconds = 60;
  // After the view disappeared: how long open background tasks (uploads the extension started as
  // it closed, or as the application was terminated) may run before they are told their time is over.
  double backgroundGraceSeconds = 10;
  // Where the lines above go; standard output by default.
  std::ostream* output = nullptr;
  // Runs on the main thread once the view has appeared; the program plays the user here.
  std::function<void(ExtensionHostSession& session)> afterAppear;
};

// One run of the host, as the program's afterAppear sees it.
class ExtensionHostSession {
 public:
  const ExtensionBundleDescription& bundle() const { return bundle_; }
  const std::shared_ptr<ExtensionViewController>& controller() const { return controller_; }
  const std::shared_ptr<ExtensionContext>& context() const { return context_; }
  const std::shared_ptr<ui::Window>& window() const { return window_; }
  std::ostream& output() const { return *output_; }

  // Turns the main run loop until `condition` holds, the request ends, the session is finished or
  // the deadline passes; returns whether `condition` held.
  bool runUntil(const std::function<bool()>& condition);
  // Lays the window out and writes a PNG of it to `file`; prints "host: picture <path>".
  [[nodiscard]] Expected<void> writePicture(const std::filesystem::path& file);
  // Ends the run without a request completion (a widget's run is over when its script is done).
  void finish() { finished_ = true; }
  bool isFinished() const { return finished_; }
  bool deadlinePassed() const;

 private:
  friend class ExtensionHostRun;
  ExtensionHostSession() = default;
  // Prints the URLs given to the application object's openURL since the last report.
  void reportApplicationURLs();

  ExtensionBundleDescription bundle_;
  std::shared_ptr<ExtensionViewController> controller_;
  std::shared_ptr<ExtensionContext> context_;
  std::shared_ptr<ui::Window> window_;
  std::ostream* output_ = nullptr;
  MonotonicTime deadline_{};
  bool finished_ = false;
  std::size_t reportedApplicationURLs_ = 0;
};

// Runs the host as described above and returns the program's exit status.
int runExtensionHost(const ExtensionHostOptions& options);

}  // namespace platform
