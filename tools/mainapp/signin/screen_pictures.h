// Pictures of the sign-in screens: a PNG of the window with the dialogs' window drawn over it,
// written as "NN-<screen>.png" (numbered from 01 in the order written) into the picture folder. The
// command writes one of each screen once it has settled, before the user stand-in acts on it, and
// one of the screen that remains when the flow has ended.
//
// Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/ui/window/window.h"

namespace mainapp_signin {

class ScreenPictures {
 public:
  ScreenPictures(std::filesystem::path folder, std::shared_ptr<platform::ui::Window> window);
  // Draws what shows now, named after the screen ("selector", "dialog", ...).
  void write(const std::string& screenName);
  const std::vector<std::filesystem::path>& written() const { return written_; }
  // The first write that failed, if any.
  const std::optional<platform::Error>& error() const { return error_; }

 private:
  std::filesystem::path folder_;
  std::shared_ptr<platform::ui::Window> window_;
  std::vector<std::filesystem::path> written_;
  std::optional<platform::Error> error_;
};

}  // namespace mainapp_signin
