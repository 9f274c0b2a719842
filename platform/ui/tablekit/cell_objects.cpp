// Title and subtitle row objects and the text cell.
#include "platform/ui/tablekit/cell_objects.h"

namespace platform::ui {

void TitleCellObject::initWithTitle(std::optional<std::string> title, std::optional<UiImage> image) {
  title_ = std::move(title);
  image_ = std::move(image);
}

std::optional<TableCellClass> TitleCellObject::cellClass() const {
  return TextCell::cellClass(TableViewCellStyle::Default);
}

void SubtitleCellObject::initWithTitle(std::optional<std::string> title, std::optional<std::string> subtitle,
                                       std::optional<UiImage> image) {
  // The qualified call skips virtual dispatch. Unqualified, it would reach the two-argument
  // override below, which calls back here and would recurse forever.
  TitleCellObject::initWithTitle(std::move(title), std::move(image));
  subtitle_ = std::move(subtitle);
}

void SubtitleCellObject::initWithTitle(std::optional<std::string> title, std::optional<UiImage> image) {
  // The two-argument form, which TitleCellObject::objectWithTitle<SubtitleCellObject> uses, feeds
  // into the three-argument one with no subtitle. Overrides of that one therefore see every
  // initialisation.
  initWithTitle(std::move(title), std::nullopt, std::move(image));
}

std::optional<TableCellClass> SubtitleCellObject::cellClass() const {
  return TextCell::cellClass(TableViewCellStyle::Subtitle);
}

bool TextCell::shouldUpdateCellWithObject(const std::shared_ptr<TableCellObject>& object) {
  // An object that is not a title object clears the label and image instead of leaving a reused
  // cell's old content. The method returns true every time.
  auto* title = dynamic_cast<const TitleCellObject*>(object.get());
  textLabel()->setText(title ? title->title() : std::nullopt);
  imageView()->setImage(title ? title->image() : std::nullopt);
  // Only styles that have a detail label, such as the subtitle style, set a subtitle.
  if (detailTextLabel()) {
    auto* subtitle = dynamic_cast<const SubtitleCellObject*>(object.get());
    detailTextLabel()->setText(subtitle ? subtitle->subtitle() : std::nullopt);
  }
  setNeedsLayout();
  return true;
}

void TextCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  textLabel()->setText(std::nullopt);
  if (detailTextLabel()) detailTextLabel()->setText(std::nullopt);
  imageView()->setImage(std::nullopt);
}

TableCellClass TextCell::cellClass(TableViewCellStyle style) {
  TableCellClass cls;
  // Each style gets its own name, so default and subtitle cells go to separate reuse pools. The
  // maker captures the style by value.
  cls.name = style == TableViewCellStyle::Subtitle ? "TextCell.subtitle" : "TextCell";
  cls.make = [style](const std::string& id) { return std::make_shared<TextCell>(style, id); };
  return cls;
}

}  // namespace platform::ui
