// The row that signs the user out of this app only, in its two looks: in the pushed account list
// (a text row whose title shrinks down to 10 points to fit) and in the bottom sheet (a text row
// with the fixed padding 24, 24, 20, 24: top, left, bottom, right). The row's title, accessibility
// identifier and traits are set by the screen that makes it.
//
// Main thread only.
#pragma once

#include <memory>

#include "uikit/ContentViews/ZANTextContentView.h"
#include "uikit/ContentViews/ZANTextContentViewObject.h"

class SSOSingleAppSignOutContentViewObject : public ZANTextContentViewObject {
 public:
  const ZANContentViewClass& contentViewClass() const override;
};

class SSOSingleAppSignOutContentViewClass : public ZANTextContentViewClass {
 public:
  double minimumTextFontSize() const override { return 10.0; }
};

class SSOSingleAppSignOutContentView : public ZANTextContentView {
 public:
  static const SSOSingleAppSignOutContentViewClass& viewClass();
  explicit SSOSingleAppSignOutContentView(platform::ui::Rect frame) : ZANTextContentView(frame) {}
  const ZANTextContentViewClass& textViewClass() const override { return viewClass(); }
  void layoutSubviews() override;
};

class SSOSingleAppSignOutBottomSheetContentViewObject : public ZANTextContentViewObject {
 public:
  const ZANContentViewClass& contentViewClass() const override;
};

class SSOSingleAppSignOutBottomSheetContentViewClass : public ZANTextContentViewClass {
 public:
  // Whatever the object says.
  EdgeInsets paddingFromObject(const ZANContentViewObject* object) const override;
};

class SSOSingleAppSignOutBottomSheetContentView : public ZANTextContentView {
 public:
  static const SSOSingleAppSignOutBottomSheetContentViewClass& viewClass();
  explicit SSOSingleAppSignOutBottomSheetContentView(platform::ui::Rect frame) : ZANTextContentView(frame) {}
  const ZANTextContentViewClass& textViewClass() const override { return viewClass(); }
};
