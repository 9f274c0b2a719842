// The sidebar's cells: the kit's text cell showing a row's icon and title in the panel's font and
// colour, with the row's highlighted icon while selected and the title in its highlighted colour.
// The normal cell (64 points high) sits inset on the dark sidebar; the attic cell (44 points) is
// tighter and lights its title in the attic's blue.
//
// Main thread only. Made through make() or the cell factory (cellClass()).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/tablekit/cell_objects.h"

// What both looks share: the row's highlighted icon and the title following the row's state.
class ZANSidebarCellBase : public platform::ui::TextCell {
 public:
  using TextCell::TextCell;

  // The kit's update, then the image view's highlighted image is the object's.
  bool shouldUpdateCellWithObject(const std::shared_ptr<platform::ui::TableCellObject>& object) override;
  void setSelected(bool selected, bool animated = false) override;
  void setHighlighted(bool highlighted, bool animated = false) override;
  void prepareForReuse() override;

 protected:
  // The panel's font and colour on a clear background, the icon centred.
  void styleLabelAndIcon();
  // What the cell factory knows of a look's class.
  template <class Cell>
  static platform::ui::TableCellClass cellClassOf(const char* name);

 private:
  void followState();
};

class ZANSidebarCell : public ZANSidebarCellBase {
 public:
  using ZANSidebarCellBase::ZANSidebarCellBase;
  static std::shared_ptr<ZANSidebarCell> make(std::optional<std::string> reuseIdentifier);
  static platform::ui::TableCellClass cellClass();
  static double rowHeight() { return 64; }

  void layoutSubviews() override;
};

class ZANAtticSidebarCell : public ZANSidebarCellBase {
 public:
  using ZANSidebarCellBase::ZANSidebarCellBase;
  static std::shared_ptr<ZANAtticSidebarCell> make(std::optional<std::string> reuseIdentifier);
  static platform::ui::TableCellClass cellClass();
  static double rowHeight() { return 44; }

  void layoutSubviews() override;
};
