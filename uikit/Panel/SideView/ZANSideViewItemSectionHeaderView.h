// The header of a section of the side view's item list: a one-point divider along the top and the
// section's title under it. A section without a title shows the divider alone.
//
// Main thread only. Make it with make().
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/collection/collection_reusable_view.h"
#include "platform/ui/text/label.h"

inline constexpr const char* kZANSideViewItemSectionHeaderReuseIdentifier = "ZANItemSectionHeader";

class ZANSideViewItemSectionHeaderView : public platform::ui::CollectionReusableView {
 public:
  static std::shared_ptr<ZANSideViewItemSectionHeaderView> make(platform::ui::Rect frame = {});
  explicit ZANSideViewItemSectionHeaderView(platform::ui::Rect frame = {});

  std::optional<std::string> title() const { return titleLabel_->text(); }
  void setTitle(std::optional<std::string> title);

  void prepareForReuse() override;
  void layoutSubviews() override;

  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::ui::View>& dividerView() const { return dividerView_; }

 private:
  void setUp();

  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::View> dividerView_;
};
