// What the content-view tests share: blank images, and a host that follows the contract list cells
// follow (it keeps its view while the object's class matches it, otherwise puts a new one over its
// content area; then passes its selected state, updates the view with the object and marks it for
// layout).
#pragma once

#include <memory>

#include "platform/base/image.h"
#include "platform/ui/image/ui_image.h"

#include "uikit/ContentViews/ZANContentView.h"

namespace content_view_test {

inline platform::ui::UiImage blankImage(int width, int height) {
  return platform::ui::UiImage(std::make_shared<const platform::Image>(platform::Image::blank({width, height}).value()));
}

class Host {
 public:
  explicit Host(std::shared_ptr<platform::ui::View> contentArea) : area_(std::move(contentArea)) {}

  const std::shared_ptr<ZANContentView>& show(const std::shared_ptr<ZANContentViewObject>& object,
                                              bool selected = false) {
    const auto& cls = object->contentViewClass();
    if (!view_ || !cls.isClassOfView(*view_)) {
      if (view_) view_->removeFromSuperview();
      view_ = cls.makeView(area_->bounds());
      view_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight);
      area_->addSubview(view_);
    }
    view_->setUserInteractionEnabled(true);
    view_->setSelected(selected);
    view_->updateViewWithObject(object);
    view_->setNeedsLayout();
    return view_;
  }
  void recycle() {
    if (view_) view_->prepareForReuse();
  }
  const std::shared_ptr<ZANContentView>& view() const { return view_; }

 private:
  std::shared_ptr<platform::ui::View> area_;
  std::shared_ptr<ZANContentView> view_;
};

}  // namespace content_view_test
