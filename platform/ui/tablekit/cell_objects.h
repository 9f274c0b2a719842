// Row objects and the cells made from them: a row object names the cell class that shows it; a
// kit cell updates itself from its object. The title and title-and-subtitle objects and the text
// cell that shows them are the common case.
//
// Main thread only. Objects are held by std::shared_ptr; models own their objects.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/image/ui_image.h"
#include "platform/ui/table/index_path.h"
#include "platform/ui/table/table_view_cell.h"

namespace platform::ui {

class TableView;
class TableCellObject;

// What the cell factory knows of a cell class.
struct TableCellClass {
  // The reuse pool's name.
  std::string name;
  std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)> make;
  // The row height the class gives an object; empty (or nothing answered): the table's row height.
  std::function<std::optional<double>(const TableCellObject& object, IndexPath indexPath, TableView& tableView)>
      heightForObject;
  // One reuse pool per class of row object instead of one per cell class.
  bool appendObjectClassToReuseIdentifier = false;
};

class TableCellObject {
 public:
  virtual ~TableCellObject() = default;
  // The class of the cell that shows this object; nothing leaves it to the factory's mapping.
  virtual std::optional<TableCellClass> cellClass() const { return std::nullopt; }
};

// Cells the factory fills from an object adopt this.
class TableCell {
 public:
  virtual ~TableCell() = default;
  // Shows the object; true when the cell changed.
  virtual bool shouldUpdateCellWithObject(const std::shared_ptr<TableCellObject>& object) = 0;
};

// Grouped cells that want a say in their section's dividers adopt this.
class GroupedCellAppearance {
 public:
  virtual ~GroupedCellAppearance() = default;
  virtual bool drawsCellDivider() const { return true; }
};

class TitleCellObject : public TableCellObject {
 public:
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const std::optional<UiImage>& image() const { return image_; }
  void setImage(std::optional<UiImage> image) { image_ = std::move(image); }

  // The initialiser the factories end in; subclasses override it to set their own defaults after
  // the base's.
  virtual void initWithTitle(std::optional<std::string> title, std::optional<UiImage> image);

  // A new object of class T (this class or a subclass), initialised through initWithTitle.
  template <class T = TitleCellObject>
  static std::shared_ptr<T> objectWithTitle(std::optional<std::string> title, std::optional<UiImage> image = {}) {
    auto object = std::make_shared<T>();
    object->initWithTitle(std::move(title), std::move(image));
    return object;
  }

  // The kit's text cell in the default style.
  std::optional<TableCellClass> cellClass() const override;

 private:
  std::optional<std::string> title_;
  std::optional<UiImage> image_;
};

class SubtitleCellObject : public TitleCellObject {
 public:
  const std::optional<std::string>& subtitle() const { return subtitle_; }
  void setSubtitle(std::optional<std::string> subtitle) { subtitle_ = std::move(subtitle); }

  // Every factory of this class ends here.
  virtual void initWithTitle(std::optional<std::string> title, std::optional<std::string> subtitle,
                             std::optional<UiImage> image);
  void initWithTitle(std::optional<std::string> title, std::optional<UiImage> image) override;

  template <class T = SubtitleCellObject>
  static std::shared_ptr<T> objectWithTitle(std::optional<std::string> title, std::optional<std::string> subtitle,
                                            std::optional<UiImage> image = {}) {
    auto object = std::make_shared<T>();
    object->initWithTitle(std::move(title), std::move(subtitle), std::move(image));
    return object;
  }

  // The kit's text cell in the subtitle style.
  std::optional<TableCellClass> cellClass() const override;

 private:
  std::optional<std::string> subtitle_;
};

// The kit's text cell: the object's title in the text label, its subtitle (if any) in the detail
// label and its image in the image view.
class TextCell : public TableViewCell, public TableCell {
 public:
  using TableViewCell::TableViewCell;
  bool shouldUpdateCellWithObject(const std::shared_ptr<TableCellObject>& object) override;
  void prepareForReuse() override;

  static TableCellClass cellClass(TableViewCellStyle style);
};

}  // namespace platform::ui
