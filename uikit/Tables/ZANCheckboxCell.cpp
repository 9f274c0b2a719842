// The checkbox row's object, class and cell.
#include "uikit/Tables/ZANCheckboxCell.h"

#include "platform/ui/accessibility/accessible.h"
#include "platform/ui/draw/graphics_context.h"
#include "platform/ui/image/image_view.h"
#include "platform/ui/window/screen.h"
#include "uikit/Core/ZANResources.h"

std::shared_ptr<ZANCheckboxCellObject> ZANCheckboxCellObject::objectWithText(std::optional<std::string> text,
                                                                             bool checked, std::int64_t elementID) {
  auto object = TitleCellObject::objectWithTitle<ZANCheckboxCellObject>(std::move(text));
  object->checked_ = checked;
  object->elementID_ = elementID;
  return object;
}

std::shared_ptr<ZANCheckboxCellObject> ZANCheckboxCellObject::objectWithText(std::optional<std::string> text,
                                                                             std::optional<std::string> detailText,
                                                                             bool checked, std::int64_t elementID) {
  auto object = SubtitleCellObject::objectWithTitle<ZANCheckboxCellObject>(std::move(text), std::move(detailText));
  object->checked_ = checked;
  object->elementID_ = elementID;
  return object;
}

// Compares first, so setting the value the object already holds neither stores it nor calls the
// delegate. The delegate is held weakly, so once its cell is gone the change is only stored.
void ZANCheckboxCellObject::setChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  if (auto delegate = delegate_.lock()) delegate->checkboxObjectDidUpdateChecked(*this, checked);
}

std::optional<platform::ui::TableCellClass> ZANCheckboxCellObject::cellClass() const {
  return ZANCheckboxCellClass::shared().tableCellClass();
}

const ZANCheckboxCellClass& ZANCheckboxCellClass::shared() {
  // A function-local static, so the one class value is built on the first call and shared by every
  // checkbox object after that.
  static const ZANCheckboxCellClass cellClass;
  return cellClass;
}

std::shared_ptr<ZANTextCell> ZANCheckboxCellClass::makeCell(std::optional<std::string> reuseIdentifier) const {
  auto cell = std::make_shared<ZANCheckboxCell>(*this, std::move(reuseIdentifier));
  cell->setUp();
  return cell;
}

platform::ui::Rect ZANCheckboxCellClass::contentBoundsWithTableView(platform::ui::TableView& tableView,
                                                                   platform::ui::IndexPath indexPath) const {
  platform::ui::Rect bounds = ZANTextCellClass::contentBoundsWithTableView(tableView, indexPath);
  // Narrower by the check mark's width. For example, a 300-point text width and a 24-point check
  // mark give 276. Without a check mark image the text cell's bounds are returned unchanged.
  if (auto check = ZANResources::sharedInstance()->checkmarkImage()) bounds.size.width -= check->size().width;
  return bounds;
}

const std::optional<platform::ui::UiImage>& ZANCheckboxCell::emptyCheckImage() {
  // The lambda runs once. If the check mark, the bitmap context or the image fails, the result
  // stays nullopt for the whole process, and unchecked rows then show an image view with no image.
  static const std::optional<platform::ui::UiImage> image = []() -> std::optional<platform::ui::UiImage> {
    auto check = ZANResources::sharedInstance()->checkmarkImage();
    if (!check) return std::nullopt;
    auto context = platform::ui::GraphicsContext::makeBitmap(check->size(), platform::ui::Screen::main().scale(), false);
    if (!context.ok()) return std::nullopt;
    auto bitmap = context.value()->makeImage();  // a new bitmap is fully transparent
    if (!bitmap.ok()) return std::nullopt;
    return platform::ui::UiImage(std::make_shared<const platform::Image>(std::move(bitmap.value())));
  }();
  return image;
}

void ZANCheckboxCell::updateCheckmarkWithChecked(bool checked) {
  // Starts from the current traits and flips only the selected bit, so any other traits the text
  // cell set are kept.
  auto traits = accessibilityTraits();
  std::optional<platform::ui::UiImage> image;
  if (checked) {
    image = ZANResources::sharedInstance()->checkmarkImage();
    traits |= platform::ui::kAccessibilityTraitSelected;
  } else {
    image = emptyCheckImage();
    traits &= ~platform::ui::kAccessibilityTraitSelected;
  }
  setAccessibilityTraits(traits);
  // Makes a new image view on each call. Its frame matches the image, so the checked and unchecked
  // accessories take the same width.
  auto view = std::make_shared<platform::ui::ImageView>(image);
  if (image) view->setFrame({{0, 0}, image->size()});
  setAccessoryView(view);
}

bool ZANCheckboxCell::shouldUpdateCellWithObject(const std::shared_ptr<platform::ui::TableCellObject>& object) {
  // The text cell updates first, so the texts are set before the check state. An object that is no
  // checkbox object still returns true, and leaves object_, the delegate link and the accessory as
  // they were.
  ZANTextCell::shouldUpdateCellWithObject(object);
  auto checkbox = std::dynamic_pointer_cast<ZANCheckboxCellObject>(object);
  if (!checkbox) return true;
  object_ = checkbox;
  // The object holds the cell weakly, so becoming its delegate does not keep the cell alive.
  object_->setDelegate(std::dynamic_pointer_cast<ZANCheckboxCell>(shared_from_this()));
  setAccessibilityIdentifier(object_->accessibilityIdentifier());
  updateCheckmarkWithChecked(object_->isChecked());
  return true;
}

void ZANCheckboxCell::prepareForReuse() {
  ZANTextCell::prepareForReuse();
  // Cutting the delegate link stops a later setChecked on the old row's object from redrawing this
  // cell after it shows another row. object_ itself stays until the next update.
  if (object_) object_->setDelegate({});
}

// Reached only from setChecked on a real change, so each call redraws the accessory for a new
// value.
void ZANCheckboxCell::checkboxObjectDidUpdateChecked(ZANCheckboxCellObject&, bool checked) {
  updateCheckmarkWithChecked(checked);
}
