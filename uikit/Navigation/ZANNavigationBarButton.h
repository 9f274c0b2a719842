// The button the navigation header builds for a bar button item without a view of its own: a flat
// kit button that does not rise on touch, whose ink stays unclipped and unfilled within a radius of
// half its height less 2, with background insets (the pressed background's place) and layout
// insets that the header layout adds to the item's content insets.
//
// Main thread only. Make buttons with make(); the button owns its ink view from the start.
#pragma once

#include <memory>

#include "uikit/Core/Buttons/KRVButton.h"

class ZANNavigationBarButton : public KRVButton {
 public:
  static std::shared_ptr<ZANNavigationBarButton> make(platform::ui::Rect frame = {});
  // Use make(): the ink is set up once the button is held by a shared pointer.
  explicit ZANNavigationBarButton(platform::ui::Rect frame);

  // floor(bounds height / 2) - 2.
  double inkRadius() const;
  // The base class's background rectangle inset by backgroundEdgeInsets.
  platform::ui::Rect backgroundRectForBounds(platform::ui::Rect bounds) const override;
  void layoutSubviews() override;
  // The button itself.
  std::shared_ptr<platform::ui::View> view() { return shared_from_this(); }

  const EdgeInsets& backgroundEdgeInsets() const { return backgroundEdgeInsets_; }
  void setBackgroundEdgeInsets(const EdgeInsets& insets) { backgroundEdgeInsets_ = insets; }
  const EdgeInsets& layoutInsets() const { return layoutInsets_; }
  void setLayoutInsets(const EdgeInsets& insets) { layoutInsets_ = insets; }

 private:
  EdgeInsets backgroundEdgeInsets_;
  EdgeInsets layoutInsets_;
};
