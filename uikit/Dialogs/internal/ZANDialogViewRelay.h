// The dialog card's relay: receives the attributed label's link calls and stands as the target of
// the action buttons and the checkbox. The card owns it, so neither the label nor a button, which
// hold it weakly, reaches a card that is gone. Main thread only.
#pragma once

#include <string>

#include "uikit/Dialogs/ZANDialogView.h"

class ZANDialogView::Relay : public platform::ui::AttributedLabelDelegate {
 public:
  explicit Relay(ZANDialogView& owner) : owner_(owner) {}
  void attributedLabelDidSelectLink(platform::ui::AttributedLabel&, const std::string& url) override {
    if (owner_.attributedTextLinkDidTapBlock_) owner_.attributedTextLinkDidTapBlock_(url);
  }
  bool attributedLabelShouldPresentActionSheet(platform::ui::AttributedLabel&, const std::string&,
                                               platform::ui::Point) override {
    return !owner_.attributedTextLinkDidTapBlock_;
  }
  ZANDialogView& owner() const { return owner_; }

 private:
  ZANDialogView& owner_;
};
