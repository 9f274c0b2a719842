// The wrapped text row: a text row whose title and subtitle wrap over as many lines as they need
// (unless the object sets its own line counts), so its height grows with the text.
//
// Main thread only, as the text row.
#pragma once

#include <memory>

#include "uikit/ContentViews/ZANBaseContentView.h"
#include "uikit/ContentViews/ZANTextContentView.h"

class ZANWrappedTextContentViewObject : public ZANTextContentViewObject {
 public:
  // The wrapped text view.
  const ZANContentViewClass& contentViewClass() const override;
};

class ZANWrappedTextContentViewClass : public ZANTextContentViewClass {
 public:
  // No limit for either label.
  std::int64_t numberOfTextLines() const override { return 0; }
  std::int64_t numberOfDetailTextLines() const override { return 0; }
};

class ZANWrappedTextContentView : public ZANTextContentView {
 public:
  static const ZANWrappedTextContentViewClass& viewClass();
  static std::shared_ptr<ZANWrappedTextContentView> make(platform::ui::Rect frame);

  explicit ZANWrappedTextContentView(platform::ui::Rect frame) : ZANTextContentView(frame) {}
  const ZANTextContentViewClass& textViewClass() const override { return viewClass(); }

  void layoutSubviews() override;
};
