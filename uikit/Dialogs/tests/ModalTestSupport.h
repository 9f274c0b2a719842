// A modal view for the tests that records how it is dismissed, a target that records the
// selectors it receives, and a helper that taps a point of a window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/touch/touch_injection.h"
#include "uikit/Dialogs/ZANModalView.h"
#include "uikit/Dialogs/tests/DialogsTestSupport.h"

namespace dialogs_test {

// Shows itself in the modal window; every dismissal is recorded, then removes it at once.
class RecordingModalView : public ZANModalView {
 public:
  static std::shared_ptr<RecordingModalView> make() {
    std::shared_ptr<RecordingModalView> view(new RecordingModalView());
    view->assemble();
    return view;
  }
  void show() override { prepareToShow(); }
  void dismiss() override {
    calls.push_back("dismiss");
    dismissWithAnimations({}, {});
  }
  void dismissWithCancelAction(bool cancel) override {
    calls.push_back(cancel ? "cancel:YES" : "cancel:NO");
    dismissWithAnimations({}, {});
  }
  std::vector<std::string> calls;

 private:
  RecordingModalView() : ZANModalView(nullptr) {}
};

class RecordingTarget : public ZANModalTarget {
 public:
  void didChoose(ZANModalView& sender) { calls.push_back({"didChoose", &sender, nullptr}); }
  void didChooseWith(ZANModalView& sender, const std::shared_ptr<void>& object) {
    calls.push_back({"didChooseWith", &sender, object});
  }
  struct Call {
    std::string name;
    const ZANModalView* sender;
    std::shared_ptr<void> object;
  };
  std::vector<Call> calls;
};

inline void tapAt(platform::ui::Window& window, platform::ui::Point point) {
  platform::ui::injectTouches(window, platform::ui::TouchSequence::tap(point, clock().now() + 0.01));
  turn();
}

inline void tapButton(const platform::ui::Button& button) {
  const_cast<platform::ui::Button&>(button).sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
}

}  // namespace dialogs_test
