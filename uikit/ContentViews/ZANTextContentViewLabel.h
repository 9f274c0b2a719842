// The label of the text content views: a new text marks the label's superview for layout, so the
// content view measures the new text.
//
// Main thread only.
#pragma once

#include "platform/ui/text/label.h"

class ZANTextContentViewLabel : public platform::ui::Label {
 public:
  using Label::Label;
  void setText(std::optional<std::string> text) override;
};
