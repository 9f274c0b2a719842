// What the action sheet controller's tests share: a delegate that writes its calls into a log that
// the actions' handlers and the completions write into too.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "uikit/Dialogs/ActionSheetController/ZANActionSheetController.h"

namespace sheet_controller_test {

class LoggingDelegate : public ZANActionSheetControllerDelegate {
 public:
  explicit LoggingDelegate(std::vector<std::string>& log) : log_(log) {}
  bool respondsToActionSheetDidDisappear() const override { return true; }
  void actionSheetDidDisappear(ZANActionSheetController&) override { log_.push_back("didDisappear"); }
  bool respondsToActionSheetDidDisappearCancelAction() const override { return true; }
  void actionSheetDidDisappear(ZANActionSheetController&, bool cancel) override {
    log_.push_back(cancel ? "cancel:YES" : "cancel:NO");
  }

 private:
  std::vector<std::string>& log_;
};

}  // namespace sheet_controller_test
