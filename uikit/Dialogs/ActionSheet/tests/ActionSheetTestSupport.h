// What the action sheet's tests share: a delegate that records the calls it says it answers, and
// pixel equality of two images.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/image/ui_image.h"
#include "uikit/Dialogs/ActionSheet/ZANActionSheet.h"

namespace action_sheet_test {

class RecordingSheetDelegate : public ZANActionSheetDelegate {
 public:
  // Which of the three operations this delegate answers.
  RecordingSheetDelegate(bool will, bool did, bool didCancel) : will_(will), did_(did), didCancel_(didCancel) {}
  bool respondsToActionSheetWillDisappear() const override { return will_; }
  void actionSheetWillDisappear(ZANActionSheet& sheet) override {
    calls.push_back(sheet.superview() ? "will (on screen)" : "will (gone)");
  }
  bool respondsToActionSheetDidDisappear() const override { return did_; }
  void actionSheetDidDisappear(ZANActionSheet& sheet) override {
    calls.push_back(sheet.superview() ? "did (on screen)" : "did");
  }
  bool respondsToActionSheetDidDisappearCancelAction() const override { return didCancel_; }
  void actionSheetDidDisappear(ZANActionSheet&, bool cancel) override {
    calls.push_back(cancel ? "did:YES" : "did:NO");
  }
  std::vector<std::string> calls;

 private:
  bool will_, did_, didCancel_;
};

inline bool samePixels(const std::optional<platform::ui::UiImage>& a, const std::optional<platform::ui::UiImage>& b) {
  if (!a || !b) return !a && !b;
  return a->bitmap()->pixelSize() == b->bitmap()->pixelSize() && a->bitmap()->pixels() == b->bitmap()->pixels();
}

}  // namespace action_sheet_test
