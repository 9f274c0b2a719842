// A top bar stacked over a bottom bar inside a header: spare height goes to the top bar, and when
// there is too little the top bar moves up first, so that the bottom bar stays whole at the bottom.
//
// Main thread only. Each bar keeps its own fitting width.
#pragma once

#include <memory>

#include "platform/ui/view/view.h"

class PVXHeaderStackView : public platform::ui::View {
 public:
  using Size = platform::ui::Size;
  using View = platform::ui::View;

  using View::View;

  const std::shared_ptr<View>& topBar() const { return topBar_; }
  void setTopBar(std::shared_ptr<View> bar) { replaceBar(topBar_, std::move(bar)); }
  const std::shared_ptr<View>& bottomBar() const { return bottomBar_; }
  void setBottomBar(std::shared_ptr<View> bar) { replaceBar(bottomBar_, std::move(bar)); }

  // The given width and the bottom bar's fitting height (the top bar's without one; 0 without either).
  Size sizeThatFits(Size size) const override;
  void layoutSubviews() override;

 private:
  void replaceBar(std::shared_ptr<View>& slot, std::shared_ptr<View> bar);

  std::shared_ptr<View> topBar_;
  std::shared_ptr<View> bottomBar_;
};
