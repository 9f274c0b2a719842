// The sidebar's cells: the kit's text cell showing a row's icon and title in the panel's font and
// colour, with the row's highlighted icon while selected. The normal cell (64 points high) sits
// inset on the dark sidebar; the attic cell (44 points) is tighter and lights its title in the
// attic's blue while highlighted.
//
// Main thread only. Made through make() or the cell factory (cellClass()).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/tablekit/cell_objects.h"

class ZANSidebarCell : public platform::ui::TextCell {
 public:
  using TextCell::TextCell;
  static std::shared_ptr<ZANSidebarCell> make(std::optional<std::string> reuseIdentifier);
  static platform::ui::TableCellClass cellClass();
  static double rowHeight() { return 64; }

  // The kit's update, then the image view's highlighted image is the object's.
  bool shouldUpdateCellWithObject(const std::shared_ptr<platform::ui::TableCellObject>& object) override;
  // The title shows its highlighted colour while the row is selected or highlighted.
  void setSelected(bool selected, bool animated = false) override;
  void setHighlighted(bool highlighted, bool animated = false) override;
  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  void setUp();
};

class ZANAtticSidebarCell : public platform::ui::TextCell {
 public:
  using TextCell::TextCell;
  static std::shared_ptr<ZANAtticSidebarCell> make(std::optional<std::string> reuseIdentifier);
  static platform::ui::TableCellClass cellClass();
  static double rowHeight() { return 44; }

  bool shouldUpdateCellWithObject(const std::shared_ptr<platform::ui::TableCellObject>& object) override;
  // The title shows its highlighted colour while the row is selected or highlighted.
  void setSelected(bool selected, bool animated = false) override;
  void setHighlighted(bool highlighted, bool animated = false) override;
  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  void setUp();
};
