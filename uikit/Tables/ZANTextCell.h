// The kit's text cell: a title, an optional subtitle and an optional leading image inside its
// section's card. It measures its height from the texts it will show, can shrink a one-line title
// to a minimum font size, can show attributed texts, and centres its text block vertically. Every
// typographic choice is a member of the cell's class object (ZANTextCellClass), so a subclass
// changes the look by overriding those alone; the checkbox cell's class is such a subclass.
//
// Main thread only. Cells are made through their class object (makeCell, or the cell factory with
// tableCellClass()).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/ui/table/table_view.h"
#include "platform/ui/tablekit/attributed_label.h"
#include "platform/ui/tablekit/cell_objects.h"
#include "platform/ui/text/attributed_string.h"
#include "uikit/Tables/ZANGroupedCell.h"

class ZANTextCell;

// A text a row object gives a label: plain or attributed.
using ZANCellText = std::variant<std::string, platform::ui::AttributedString>;

// The row object of a text cell: the kit's title object with an accessibility identifier.
class ZANTextCellObject : public platform::ui::TitleCellObject {
 public:
  const std::optional<std::string>& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::optional<std::string> identifier) {
    accessibilityIdentifier_ = std::move(identifier);
  }
  // The text cell.
  std::optional<platform::ui::TableCellClass> cellClass() const override;

 private:
  std::optional<std::string> accessibilityIdentifier_;
};

// The class side of a text cell: its configuration and its measurements.
class ZANTextCellClass {
 public:
  virtual ~ZANTextCellClass() = default;

  // The process's text cell class.
  static const ZANTextCellClass& shared();

  virtual std::shared_ptr<ZANTextCell> makeCell(std::optional<std::string> reuseIdentifier) const;
  // What the cell factory knows of the class: its name, cells and heights.
  platform::ui::TableCellClass tableCellClass() const;
  virtual std::string name() const { return "ZANTextCell"; }

  virtual platform::ui::EdgeInsets cellPadding() const { return {10, 10, 10, 10}; }
  virtual platform::ui::Font textFont() const;
  virtual int numberOfTextLines() const { return 1; }
  virtual platform::ui::LineBreakMode textLineBreakMode() const { return platform::ui::LineBreakMode::TruncateTail; }
  virtual double minimumTextFontSize() const { return 0.0; }
  virtual bool textLabelIsAttributed() const { return false; }
  virtual platform::ui::Font detailTextFont() const;
  virtual int numberOfDetailTextLines() const { return 1; }
  virtual platform::ui::LineBreakMode detailTextLineBreakMode() const {
    return platform::ui::LineBreakMode::TruncateTail;
  }
  virtual double minimumDetailTextFontSize() const { return 0.0; }
  virtual bool detailTextLabelIsAttributed() const { return false; }

  // The title of a kit title object (subtitle objects are title objects too), else nothing.
  virtual std::optional<ZANCellText> textFromObject(const platform::ui::TableCellObject& object) const;
  // The subtitle of a kit subtitle object, else nothing.
  virtual std::optional<ZANCellText> detailTextFromObject(const platform::ui::TableCellObject& object) const;
  virtual std::optional<platform::ui::UiImage> imageFromObject(const platform::ui::TableCellObject& object) const;
  // Left: the image's width + 10 for an image wider than 0; nothing else.
  virtual platform::ui::EdgeInsets textInsetsFromObject(const platform::ui::TableCellObject& object) const;

  // The table's bounds inset by the base style's content insets and by the padding, narrower by
  // the accessory the table's delegate gives the row (asked with the shared prototype cell).
  virtual platform::ui::Rect contentBoundsWithTableView(platform::ui::TableView& tableView,
                                                        platform::ui::IndexPath indexPath) const;
  // The larger of the title and subtitle heights together and the image's height.
  double textHeightForObject(const platform::ui::TableCellObject& object, platform::ui::IndexPath indexPath,
                             platform::ui::TableView& tableView) const;
  // The text height with padding and text insets, at least 44.
  double heightForObject(const platform::ui::TableCellObject& object, platform::ui::IndexPath indexPath,
                         platform::ui::TableView& tableView) const;

  // A text's height at a width: 0 when empty; an attributed text measured with its own fonts; a
  // one-line plain text that may shrink, at the size it shrinks to (written to actualFontSize); one
  // line, the font's line height; else the wrapped height between one line and `lines` lines.
  static double heightOfString(const std::optional<ZANCellText>& text, const platform::ui::Font& font, int lines,
                               platform::ui::LineBreakMode lineBreakMode, double minimumFontSize,
                               double* actualFontSize, double width);

  // textFont() and detailTextFont() as first asked: a class's fonts do not change, and making a
  // font through the font loader on every measurement and layout costs more than the rest of it.
  const platform::ui::Font& cachedTextFont() const;
  const platform::ui::Font& cachedDetailTextFont() const;

 private:
  mutable std::optional<platform::ui::Font> textFont_, detailTextFont_;
};

class ZANTextCell : public platform::ui::TextCell, public ZANGroupedCell {
 public:
  // Always the subtitle style, whatever the style asked; selection style none. Use makeCell.
  ZANTextCell(const ZANTextCellClass& cellClass, std::optional<std::string> reuseIdentifier);

  const ZANTextCellClass& textCellClass() const { return *class_; }

  // The title label: the attributed one (made on first use) when the class says so, else the cell's.
  std::shared_ptr<platform::ui::Label> textLabel();
  std::shared_ptr<platform::ui::Label> detailTextLabel();
  std::optional<ZANCellText> stringForTextLabel();
  std::optional<ZANCellText> stringForDetailTextLabel();
  // The content bounds inset by the padding and the text insets.
  platform::ui::Rect boundsForText() const;

  const platform::ui::EdgeInsets& textInsets() const { return textInsets_; }
  bool debugColorizeSubviews() const { return debugColorizeSubviews_; }
  void setDebugColorizeSubviews(bool colorize) { debugColorizeSubviews_ = colorize; }

  bool shouldUpdateCellWithObject(const std::shared_ptr<platform::ui::TableCellObject>& object) override;
  void layoutSubviews() override;

  // Sets up the labels and the image view from the class; the class's makeCell calls it once the
  // cell is held by its shared pointer.
  void setUp();

 private:
  std::shared_ptr<platform::ui::Label> labelFor(bool detail);
  static void showText(platform::ui::Label& label, std::shared_ptr<platform::ui::AttributedLabel>* attributed,
                       const std::optional<ZANCellText>& text, bool attributedMode);

  const ZANTextCellClass* class_;
  platform::ui::EdgeInsets textInsets_;
  std::shared_ptr<platform::ui::AttributedLabel> attributedTextLabel_;
  std::shared_ptr<platform::ui::AttributedLabel> attributedDetailTextLabel_;
  bool debugColorizeSubviews_ = false;
};
