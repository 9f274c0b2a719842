// Pictures of the sign-in screens as they appear: each time the screen on top changes (the account
// selector, the activity shield, the web sign-in page, an outside browser, a dialog) and then stays
// put long enough for its animations to end, a PNG of the window with the dialogs' window over it
// is written as "NN-<screen>.png". When the flow has ended, the screen that remains is written too.
//
// Main thread only.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/ui/window/window.h"

class SSOInterfaceController;

namespace mainapp_signin {

// What is on top now, by name ("selector", "shield", "web-sign-in", "browser", "dialog", "host").
std::string screenName(const platform::ui::Window& window, const SSOInterfaceController& controller);

class ScreenPictures {
 public:
  ScreenPictures(std::filesystem::path folder, std::shared_ptr<platform::ui::Window> window);
  // Looks at the screen; writes a picture of a new screen once it has been still for a moment.
  void poll(const SSOInterfaceController& controller);
  // Writes the screen on top now unless it is the one written last: the picture of what remains
  // once the flow has ended and its last screen has left.
  void finish(const SSOInterfaceController& controller);
  const std::vector<std::filesystem::path>& written() const { return written_; }
  // The first write that failed, if any.
  const std::optional<platform::Error>& error() const { return error_; }

 private:
  void write(const std::string& name);

  std::filesystem::path folder_;
  std::shared_ptr<platform::ui::Window> window_;
  std::string shown_;    // the screen last written
  std::string pending_;  // the screen on top now
  std::chrono::steady_clock::time_point since_;
  std::vector<std::filesystem::path> written_;
  std::optional<platform::Error> error_;
};

}  // namespace mainapp_signin
