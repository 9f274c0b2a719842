// The card look of the kit's tables: every section is a card inset from the table's edges, with
// dividers between its rows, on the kit's grey background. The cell style holds that geometry: how
// far the card stands in from the table's edges (H), how far a row's content stands in from the
// card, the extra height a row needs for the card's border shadow and dividers, the heights of
// section headers and footers. It lays out a cell's background and content views to line up with
// the card, configures each cell just before it shows, and builds section header views that look
// like the top of a card.
//
// What other platforms make class methods are virtual members here, so that a subclass changes
// one of them by overriding it; a table's style is the one set on its ZANTableView, else the
// shared base style (cellStyleForTableView).
//
// Main thread only. One style per table controller, shared with its ZANTableView.
#pragma once

#include <memory>

#include "platform/ui/table/table_view.h"
#include "uikit/ContentViews/ZANContentView.h"
#include "uikit/Core/ZANCardStyle.h"

// Tags this style sets and reads on views.
inline constexpr int kZANTableHeaderPlaceholderTag = 100000;  // the table header from nilHeaderViewForTableView
inline constexpr int kZANHeaderCardBackgroundTag = 100001;    // a header card's background: not laid out
inline constexpr int kZANTransparentCellBackgroundTag = 100002;

// The section header card's insets inside its header view, before they are measured from the rows.
inline constexpr platform::ui::EdgeInsets kSectionHeaderContentInsets_iPad{10, 30, -2, 30};
inline constexpr platform::ui::EdgeInsets kSectionHeaderContentInsets_iPhone{10, 9, -2, 9};

class ZANTableCellStyle : public ZANCardStyle {
 public:
  ZANTableCellStyle();
  ~ZANTableCellStyle() override;

  // The style of the table's ZANTableView when one is set; else the shared base style.
  static ZANTableCellStyle& cellStyleForTableView(const platform::ui::TableView* tableView);
  // The shared base style, for measurements that always use the base geometry.
  static ZANTableCellStyle& baseStyle();
  // The view itself or its nearest ancestor that is a table; nullptr when none.
  static platform::ui::TableView* parentTableViewForCell(const platform::ui::View& view);
  // A plain view (0, 0, table width, 1) tagged 100000, for a table header that takes no room.
  static std::shared_ptr<platform::ui::View> nilHeaderViewForTableView(const platform::ui::TableView& tableView);
  // 1.5 on screens of a scale above 1, else 1.0: the card border plus its shadow's half point.
  static double verticalBorderShadowHeight();

  // --- Geometry ---
  // H: grouped 9, or 30 on a tablet wider than 320; plain 17.
  virtual double backgroundViewHorizontalInsetForTableView(const platform::ui::TableView& tableView) const;
  // Left and right H + the border + half a point (a whole one at scale 1); no top or bottom.
  virtual platform::ui::EdgeInsets contentViewInsetsForTableView(const platform::ui::TableView& tableView) const;
  // The insets above, the border shadow added at the top of a section's first row and the bottom
  // of its last.
  virtual platform::ui::EdgeInsets contentViewInsetsAtIndexPath(platform::ui::IndexPath indexPath,
                                                                platform::ui::TableView& tableView) const;
  // The border shadow for the first and last rows, 1 between; twice the shadow for a lone row.
  virtual double extraHeightForCellAtIndexPath(platform::ui::IndexPath indexPath,
                                               platform::ui::TableView& tableView) const;
  // 62 for section 0 (less a placeholder table header's height), 61 after; an empty or missing
  // title gives 10 in a grouped table and 0 in a plain one.
  virtual double tableViewHeightForHeaderInSection(platform::ui::TableView& tableView, int section,
                                                   const std::optional<std::string>& sectionTitle) const;
  // 11 for the last section, 1 for the others.
  virtual double tableViewHeightForFooterInSection(platform::ui::TableView& tableView, int section) const;

  // --- Cells ---
  // Lays the cell out with the divider its grouped-cell appearance asks for (yes without one).
  void layoutSubviewsOfCell(platform::ui::TableViewCell& cell) const;
  void layoutSubviewsOfCell(platform::ui::TableViewCell& cell, bool hasCellDivider) const;
  // Background views on the card; the content view inside it, clear of the accessory, which sits
  // 16 points inside the card. Cells without a card background (none, tag 0, a header card) keep
  // the frames the table cell gave them.
  virtual void layoutSubviewsOfCell(platform::ui::TableViewCell& cell, platform::ui::TableView* tableView,
                                    bool hasCellDivider) const;
  // No separators, a clear separator colour, no background view, the kit's background colour.
  virtual void prepareTableView(platform::ui::TableView& tableView) const;
  // The step before a row shows: clear or table-coloured backgrounds, the card background of a
  // grouped cell, the dark selection of the dark theme, the kit's disclosure chevron.
  void tableViewWillDisplayCell(platform::ui::TableView& tableView, platform::ui::TableViewCell& cell,
                                platform::ui::IndexPath indexPath) override;

  // --- Section headers ---
  // A new header view: a card cell showing the object, on the top of a card (closed at the bottom
  // when the section has no rows), inset by sectionHeaderInsets.
  std::shared_ptr<platform::ui::View> tableViewViewForContentViewObject(
      platform::ui::TableView& tableView, const std::shared_ptr<ZANContentViewObject>& object, int section);
  // Gives the header's card the background for the section's current row count.
  void tableViewUpdateBackgroundForHeaderView(platform::ui::TableView& tableView, platform::ui::View& headerView,
                                              int section);
  const platform::ui::EdgeInsets& sectionHeaderInsets() const { return sectionHeaderInsets_; }
  bool didSizeSections() const { return didSizeSections_; }

  // Right-to-left layout is on and the system can mirror fully.
  bool shouldLayoutCellViewsForRTL() const;

 private:
  // The kit's chevron for a disclosure indicator; no chevron for any other accessory type.
  void finishAccessory(platform::ui::TableViewCell& cell) const;

  platform::ui::EdgeInsets sectionHeaderInsets_;
  bool didSizeSections_ = false;
};
