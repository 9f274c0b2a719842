// The content views' label.
#include "uikit/ContentViews/ZANTextContentViewLabel.h"

void ZANTextContentViewLabel::setText(std::optional<std::string> text) {
  // Only a changed text marks the superview; setting the same text again skips layout.
  if (text != this->text()) {
    if (auto superview = this->superview()) superview->setNeedsLayout();
  }
  Label::setText(std::move(text));
}
