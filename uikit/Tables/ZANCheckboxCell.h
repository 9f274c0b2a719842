// The checkbox row: a text cell with a check mark on the right, fed by an object that holds the
// checked state and reports its changes to the one cell that shows it at that moment. Unchecked,
// the row shows an invisible check mark of the same size, so its texts keep their width. Its texts
// wrap over as many lines as they need.
//
// Main thread only. An object holds its showing cell weakly; reuse of the cell cuts the link.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "uikit/Tables/ZANTextCell.h"

class ZANCheckboxCellObject;

class ZANCheckboxCellDelegate {
 public:
  virtual ~ZANCheckboxCellDelegate() = default;
  virtual void checkboxObjectDidUpdateChecked(ZANCheckboxCellObject& object, bool checked) = 0;
};

class ZANCheckboxCellObject : public platform::ui::SubtitleCellObject {
 public:
  static std::shared_ptr<ZANCheckboxCellObject> objectWithText(std::optional<std::string> text, bool checked,
                                                               std::int64_t elementID);
  static std::shared_ptr<ZANCheckboxCellObject> objectWithText(std::optional<std::string> text,
                                                               std::optional<std::string> detailText, bool checked,
                                                               std::int64_t elementID);

  bool isChecked() const { return checked_; }
  // A new value is stored and reported to the delegate; the same value sends nothing.
  void setChecked(bool checked);
  std::int64_t elementID() const { return elementID_; }
  void setElementID(std::int64_t elementID) { elementID_ = elementID; }
  const std::optional<std::string>& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::optional<std::string> identifier) {
    accessibilityIdentifier_ = std::move(identifier);
  }
  std::weak_ptr<ZANCheckboxCellDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ZANCheckboxCellDelegate> delegate) { delegate_ = std::move(delegate); }

  // The checkbox cell.
  std::optional<platform::ui::TableCellClass> cellClass() const override;

 private:
  bool checked_ = false;
  std::int64_t elementID_ = 0;
  std::optional<std::string> accessibilityIdentifier_;
  std::weak_ptr<ZANCheckboxCellDelegate> delegate_;
};

class ZANCheckboxCellClass : public ZANTextCellClass {
 public:
  static const ZANCheckboxCellClass& shared();

  std::shared_ptr<ZANTextCell> makeCell(std::optional<std::string> reuseIdentifier) const override;
  std::string name() const override { return "ZANCheckboxCell"; }
  int numberOfTextLines() const override { return 0; }
  int numberOfDetailTextLines() const override { return 0; }
  // The text cell's bounds, narrower by the check mark's width.
  platform::ui::Rect contentBoundsWithTableView(platform::ui::TableView& tableView,
                                                platform::ui::IndexPath indexPath) const override;
};

class ZANCheckboxCell : public ZANTextCell, public ZANCheckboxCellDelegate {
 public:
  using ZANTextCell::ZANTextCell;

  // A transparent image of the check mark's size, made once for the process.
  static const std::optional<platform::ui::UiImage>& emptyCheckImage();

  const std::shared_ptr<ZANCheckboxCellObject>& object() const { return object_; }

  // The check mark or its invisible stand-in as the accessory; the selected trait while checked.
  void updateCheckmarkWithChecked(bool checked);
  // The text cell's update, then the cell becomes the object's delegate and shows its state.
  bool shouldUpdateCellWithObject(const std::shared_ptr<platform::ui::TableCellObject>& object) override;
  void prepareForReuse() override;
  void checkboxObjectDidUpdateChecked(ZANCheckboxCellObject& object, bool checked) override;

 private:
  std::shared_ptr<ZANCheckboxCellObject> object_;
};
