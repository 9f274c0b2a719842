// Table view cells: one row of a table, with a content view holding a text label, an optional
// detail label and an image view laid out by the cell's style, an accessory at the trailing edge,
// background and selected-background views, a separator line and the selected and highlighted
// states.
//
// Main thread only. Cells are views (held by std::shared_ptr); a table owns the cells it shows and
// those waiting for reuse. Subclasses put their own views into contentView() and reset what they
// changed in prepareForReuse().
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image/image_view.h"
#include "platform/ui/text/label.h"
#include "platform/ui/view/view.h"

namespace platform::ui {

class Layer;

enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellEditingStyle { None, Delete, Insert };

class TableViewCell : public View {
 public:
  explicit TableViewCell(TableViewCellStyle style = TableViewCellStyle::Default,
                         std::optional<std::string> reuseIdentifier = std::nullopt);
  ~TableViewCell() override;

  TableViewCellStyle style() const { return style_; }
  const std::optional<std::string>& reuseIdentifier() const { return reuseIdentifier_; }

  // Subviews go here, not into the cell itself: it shrinks for the accessory.
  const std::shared_ptr<View>& contentView() const;
  const std::shared_ptr<Label>& textLabel() const;
  // None in the default style.
  const std::shared_ptr<Label>& detailTextLabel() const;
  // Shows its highlighted image while the cell is selected or highlighted.
  const std::shared_ptr<ImageView>& imageView() const;

  TableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(TableViewCellAccessoryType type);
  // A view of the caller's in place of the accessory type's.
  const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<View> view);

  TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(TableViewCellSelectionStyle style) { selectionStyle_ = style; }
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);
  // Shown behind the content while selected or highlighted (unless the selection style is None);
  // a grey view by default.
  const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<View> view);

  // The separator line along the bottom edge, inset from the sides by the left and right values.
  EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(EdgeInsets inset);
  // Set by the table from its separator style and the row's place.
  bool isSeparatorHidden() const;
  void setSeparatorHidden(bool hidden);
  void setSeparatorColor(Color color);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated = false);

  // Called by the table before it hands the cell out again: clears the selected and highlighted
  // states. Subclasses call this base.
  virtual void prepareForReuse();

  void layoutSubviews() override;
  // The height that the content asks for at the size's width (automatic row heights).
  Size sizeThatFits(Size size) const override;

 private:
  // Puts the content view into the cell: a view's tree can change only once the view is held
  // by its shared pointer, which is after the constructor.
  void install() const;
  void updateSelectionViews();
  void updateAccessory();

  mutable bool installed_ = false;

  TableViewCellStyle style_;
  std::optional<std::string> reuseIdentifier_;
  std::shared_ptr<View> contentView_;
  std::shared_ptr<Label> textLabel_;
  std::shared_ptr<Label> detailTextLabel_;
  std::shared_ptr<ImageView> imageView_;
  TableViewCellAccessoryType accessoryType_ = TableViewCellAccessoryType::None;
  std::shared_ptr<View> accessoryView_;
  std::shared_ptr<View> typeAccessory_;  // drawn for the accessory type
  TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
  std::shared_ptr<View> backgroundView_;
  std::shared_ptr<View> selectedBackgroundView_;
  std::shared_ptr<Layer> separator_;
  EdgeInsets separatorInset_{0, 15, 0, 0};
  bool selected_ = false;
  bool highlighted_ = false;
  bool editing_ = false;
};

}  // namespace platform::ui
