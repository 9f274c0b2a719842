// The base of the side view's list cells: an ink ripple over the content (grey ink, white while the
// cell is selected) that the side view's touch controller draws into, and a swappable backdrop that
// fills the cell below its content view.
//
// Main thread only. Make cells with make() (or a subclass's make()); their subviews join once the
// cell is shared. The cell holds its ink view and backdrop strongly.
#pragma once

#include <memory>

#include "platform/ui/collection/collection_reusable_view.h"
#include "uikit/Core/Ink/KRVInkView.h"

class ZANSideViewCell : public platform::ui::CollectionViewCell {
 public:
  static std::shared_ptr<ZANSideViewCell> make(platform::ui::Rect frame = {});
  explicit ZANSideViewCell(platform::ui::Rect frame = {});

  const std::shared_ptr<KRVInkView>& inkView() const { return inkView_; }
  void setInkView(std::shared_ptr<KRVInkView> view) { inkView_ = std::move(view); }

  const std::shared_ptr<platform::ui::View>& backdropView() const { return backdropView_; }
  // The old backdrop leaves the cell (only when the cell is still its superview); the new one goes
  // below the content view. Null removes the backdrop.
  void setBackdropView(std::shared_ptr<platform::ui::View> view);

  // Not highlighted: the ink evaporates.
  void setHighlighted(bool highlighted) override;
  // The ink turns white while selected.
  void setSelected(bool selected) override;
  void layoutSubviews() override;

 protected:
  // Adds the subviews; each subclass calls its base's first. make() runs it once the cell is shared.
  virtual void setUp();
  template <class Cell>
  static std::shared_ptr<Cell> makeCell(platform::ui::Rect frame) {
    auto cell = std::make_shared<Cell>(frame);
    static_cast<ZANSideViewCell&>(*cell).setUp();  // virtual: runs the subclass's set-up
    return cell;
  }

 private:
  std::shared_ptr<KRVInkView> inkView_;
  std::shared_ptr<platform::ui::View> backdropView_;
};
