// What the person in front of the "signin" command sees: the screen on top (a dialog over
// everything, else the activity shield, else the top view controller of the window), and when it
// has settled. A screen settles once it has stayed on top for a moment with no transition or other
// finite animation running (spinners do not count) and, for the web sign-in, with its page loaded;
// only a settled screen is drawn and acted on, so that a picture never shows a half-finished slide.
//
// Each time a screen comes on top it is a new appearance, also when the same screen comes back (the
// account selector after an added account) or the web sign-in shows another page.
//
// Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/window/window.h"

class SSOInterfaceController;
class ZANAlertView;

namespace mainapp_signin {

struct Screen {
  // "dialog", "shield", "web-sign-in", "browser", "selector", "express", "manager", "details" or
  // "host" (the host's own screen, with nothing of the sign-in on it).
  std::string name;
  // The object on top (the dialog, the shield or the view controller), or null for the host.
  const void* object = nullptr;
  // Counts the appearances of screens on top, from 1.
  std::uint64_t appearance = 0;
};

// The dialog on top of the dialogs' window, if one is shown.
std::shared_ptr<ZANAlertView> topDialog();

// The window's top view controller: through presentations, navigation stacks and bottom sheets.
std::shared_ptr<platform::ui::ViewController> topScreen(const platform::ui::Window& window);

class ScreenWatch {
 public:
  ScreenWatch(std::shared_ptr<platform::ui::Window> window, std::shared_ptr<SSOInterfaceController> controller);

  // Looks at the screen on top; returns true when it has settled (checked on every call).
  bool poll();
  // The screen on top at the last poll.
  const Screen& current() const { return current_; }

 private:
  // What identifies the screen on top now: a new value starts a new appearance.
  std::string identityNow(Screen& screen) const;
  bool isAnimating() const;
  bool isLoading() const;

  std::shared_ptr<platform::ui::Window> window_;
  std::shared_ptr<SSOInterfaceController> controller_;
  Screen current_;
  std::string identity_;
  std::chrono::steady_clock::time_point since_;  // when the screen came on top
  std::optional<std::chrono::steady_clock::time_point> animatingSince_;  // while an animation runs
};

}  // namespace mainapp_signin
