// The sidebar's rows: a title, an icon, a highlighted icon and an integer tag, shown by the
// sidebar cell of the normal look or, for the attic object, of the attic look.
//
// Main thread only. Objects are held by std::shared_ptr; the sidebar lists them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/tablekit/cell_objects.h"

class ZANSidebarCellObject : public platform::ui::TitleCellObject {
 public:
  // The kit's title object of that title and image, then the highlighted image and the tag.
  template <class T = ZANSidebarCellObject>
  static std::shared_ptr<T> objectWithTitle(std::optional<std::string> title, std::optional<platform::ui::UiImage> image,
                                            std::optional<platform::ui::UiImage> highlightedImage, std::int64_t tag) {
    auto object = TitleCellObject::objectWithTitle<T>(std::move(title), std::move(image));
    object->setHighlightedImage(std::move(highlightedImage));
    object->setTag(tag);
    return object;
  }

  const std::optional<platform::ui::UiImage>& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(std::optional<platform::ui::UiImage> image) { highlightedImage_ = std::move(image); }
  std::int64_t tag() const { return tag_; }
  void setTag(std::int64_t tag) { tag_ = tag; }

  // The sidebar cell.
  std::optional<platform::ui::TableCellClass> cellClass() const override;

 private:
  std::optional<platform::ui::UiImage> highlightedImage_;
  std::int64_t tag_ = 0;
};

class ZANAtticSidebarCellObject : public ZANSidebarCellObject {
 public:
  // The attic sidebar cell.
  std::optional<platform::ui::TableCellClass> cellClass() const override;
};
