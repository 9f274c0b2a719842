// The card cell: a table cell drawn as part of its section's card that hosts one content view,
// chosen by the row's content-view object, sizes itself from that view's class, and moves its
// content aside while the table edits. The transparent cell is a card cell without the card
// background, and the disclosure accessory view is the kit's chevron in place of the system's.
//
// Main thread only. Cells are made by the cell factory (cellClass()) or make(); the cell owns its
// content view, which stays across reuses while the rows' content view class stays the same.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image/image_view.h"
#include "platform/ui/table/table_view.h"
#include "platform/ui/tablekit/cell_objects.h"
#include "uikit/ContentViews/ZANContentView.h"
#include "uikit/Tables/ZANGroupedCell.h"

inline constexpr double kZANCardTableViewCellDisclosureIndicatorWidth = 18.0;
inline constexpr double kZANCardTableViewCellDetailDisclosureIndicatorWidth = 50.0;
inline constexpr double kZANCardTableViewCellEditingOffsetX = 10.0;
inline constexpr double kZANCardTableViewCellEditingInset = 14.0;

// The cell states of an editing transition (bits).
using ZANTableViewCellState = unsigned;
inline constexpr ZANTableViewCellState kZANTableViewCellStateDefault = 0;
inline constexpr ZANTableViewCellState kZANTableViewCellStateShowingEditControl = 1;
inline constexpr ZANTableViewCellState kZANTableViewCellStateShowingDeleteConfirmation = 2;

class ZANCardTableViewCell : public platform::ui::TableViewCell,
                             public platform::ui::TableCell,
                             public platform::ui::GroupedCellAppearance,
                             public ZANGroupedCell {
 public:
  // Selection style none.
  ZANCardTableViewCell(platform::ui::TableViewCellStyle style, std::optional<std::string> reuseIdentifier);
  static std::shared_ptr<ZANCardTableViewCell> make(platform::ui::TableViewCellStyle style,
                                                    std::optional<std::string> reuseIdentifier);

  // What the cell factory knows of the class: one reuse pool per class of row object, the height
  // from heightForObject.
  static platform::ui::TableCellClass cellClass();
  static double minimumCellHeight() { return 50.0; }
  // The table's bounds inset by its style's content insets, narrower by the accessory the table's
  // actions give the object (18 for a disclosure indicator, 50 for a detail disclosure button).
  static platform::ui::Rect contentBoundsWithTableView(platform::ui::TableView& tableView,
                                                       const platform::ui::TableCellObject& object);
  // The object's content view class's height at the content width, at least 50; nothing for an
  // object that is no content-view object.
  static std::optional<double> heightForObject(const platform::ui::TableCellObject& object,
                                               platform::ui::IndexPath indexPath, platform::ui::TableView& tableView);

  // Nothing until the first object arrives.
  const std::shared_ptr<ZANContentView>& cardContentView() const { return cardContentView_; }
  bool isStateTransitioning() const { return stateTransitioning_; }

  // Hosts the object's content view (replacing one of another class) and updates it; true.
  bool shouldUpdateCellWithObject(const std::shared_ptr<platform::ui::TableCellObject>& object) override;
  bool updateWithContentViewObject(const std::shared_ptr<ZANContentViewObject>& object);

  // Selected only when the row is actionable; deselection always passes.
  void setSelected(bool selected, bool animated = false) override;
  // The table's data source is a kit model, its delegate the kit's table actions, and the actions
  // give the row's object at least one handler.
  bool cellIsActionable() const;

  void prepareForReuse() override;
  void layoutSubviews() override;
  // Runs the editing transition (willTransitionToState, the change, didTransitionToState).
  void setEditing(bool editing, bool animated = false) override;
  virtual void willTransitionToState(ZANTableViewCellState state);
  virtual void didTransitionToState(ZANTableViewCellState state);

 private:
  std::shared_ptr<ZANContentView> cardContentView_;
  bool stateTransitioning_ = false;
};

class ZANTransparentTableViewCell : public ZANCardTableViewCell, public ZANTransparentCell {
 public:
  ZANTransparentTableViewCell(platform::ui::TableViewCellStyle style, std::optional<std::string> reuseIdentifier);
  // A card cell with a plain view as its background view.
  static std::shared_ptr<ZANTransparentTableViewCell> make(platform::ui::TableViewCellStyle style,
                                                           std::optional<std::string> reuseIdentifier);
  static platform::ui::TableCellClass cellClass();
};

class ZANDisclosureAccessoryView : public platform::ui::ImageView {
 public:
  using ImageView::ImageView;
  // A new chevron showing the kit's cell disclosure accessory image.
  static std::shared_ptr<ZANDisclosureAccessoryView> accessoryView();
};
