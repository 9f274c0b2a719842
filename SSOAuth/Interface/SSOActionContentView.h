// The action rows of the account screens (add an account, manage the accounts): a text row with
// an icon, the text 8 points further from the icon than a plain text row's.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "uikit/ContentViews/ZANTextContentView.h"
#include "uikit/ContentViews/ZANTextContentViewObject.h"

class SSOActionContentViewObject : public ZANTextContentViewObject {
 public:
  // The text as title and the icon as image.
  static std::shared_ptr<SSOActionContentViewObject> objectWithIcon(std::optional<platform::ui::UiImage> icon,
                                                                    std::string text);
  const ZANContentViewClass& contentViewClass() const override;
};

class SSOActionContentViewClass : public ZANTextContentViewClass {
 public:
  EdgeInsets textInsetsFromObject(const ZANContentViewObject* object) const override;
};

class SSOActionContentView : public ZANTextContentView {
 public:
  static const SSOActionContentViewClass& viewClass();
  explicit SSOActionContentView(platform::ui::Rect frame) : ZANTextContentView(frame) {}
  const ZANTextContentViewClass& textViewClass() const override { return viewClass(); }
  void layoutSubviews() override;
};
