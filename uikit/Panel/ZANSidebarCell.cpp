// The sidebar's row objects and cells.
#include "uikit/Panel/ZANSidebarCell.h"

#include "uikit/Panel/ZANResourcesPanel.h"
#include "uikit/Panel/ZANSidebarCellObject.h"

using platform::ui::Rect;

namespace {

Rect insetBy(const Rect& r, double dx, double dy) { return {r.minX() + dx, r.minY() + dy, r.width() - 2 * dx, r.height() - 2 * dy}; }

// The font, colour, clear text background and centred icon both cells share.
void styleLabelAndIcon(platform::ui::TableViewCell& cell) {
  const auto& label = cell.textLabel();
  label->setFont(ZANResourcesPanel::panelFontForSidebarItem());
  label->setTextColor(ZANResourcesPanel::panelColorForSidebarItemText());
  label->setBackgroundColor(platform::ui::Color::clear());
  cell.imageView()->setContentMode(platform::ui::ContentMode::Center);
}

void showHighlightedImage(platform::ui::TableViewCell& cell, const platform::ui::TableCellObject* object) {
  if (auto* sidebar = dynamic_cast<const ZANSidebarCellObject*>(object))
    cell.imageView()->setHighlightedImage(sidebar->highlightedImage());
}

// The title follows the row's state; the selection views take their frames at the next layout.
void followState(platform::ui::TableViewCell& cell) {
  cell.textLabel()->setHighlighted(cell.isSelected() || cell.isHighlighted());
  cell.setNeedsLayout();
}

template <class Cell>
platform::ui::TableCellClass sidebarCellClass(const char* name, double height) {
  platform::ui::TableCellClass cellClass;
  cellClass.name = name;
  cellClass.make = [](const std::string& identifier) -> std::shared_ptr<platform::ui::TableViewCell> {
    return Cell::make(identifier);
  };
  cellClass.heightForObject = [height](const platform::ui::TableCellObject&, platform::ui::IndexPath,
                                       platform::ui::TableView&) -> std::optional<double> { return height; };
  return cellClass;
}

}  // namespace

std::optional<platform::ui::TableCellClass> ZANSidebarCellObject::cellClass() const { return ZANSidebarCell::cellClass(); }
std::optional<platform::ui::TableCellClass> ZANAtticSidebarCellObject::cellClass() const {
  return ZANAtticSidebarCell::cellClass();
}

// --- The normal cell ---

std::shared_ptr<ZANSidebarCell> ZANSidebarCell::make(std::optional<std::string> reuseIdentifier) {
  auto cell = std::make_shared<ZANSidebarCell>(platform::ui::TableViewCellStyle::Default, std::move(reuseIdentifier));
  cell->setUp();
  return cell;
}

platform::ui::TableCellClass ZANSidebarCell::cellClass() { return sidebarCellClass<ZANSidebarCell>("ZANSidebarCell", rowHeight()); }

void ZANSidebarCell::setUp() { styleLabelAndIcon(*this); }

bool ZANSidebarCell::shouldUpdateCellWithObject(const std::shared_ptr<platform::ui::TableCellObject>& object) {
  TextCell::shouldUpdateCellWithObject(object);
  showHighlightedImage(*this, object.get());
  return true;
}

void ZANSidebarCell::setSelected(bool selected, bool animated) {
  TextCell::setSelected(selected, animated);
  followState(*this);
}

void ZANSidebarCell::setHighlighted(bool highlighted, bool animated) {
  TextCell::setHighlighted(highlighted, animated);
  followState(*this);
}

void ZANSidebarCell::prepareForReuse() {
  TextCell::prepareForReuse();
  imageView()->setHighlightedImage(std::nullopt);
}

void ZANSidebarCell::layoutSubviews() {
  TextCell::layoutSubviews();
  const auto& content = contentView();
  content->setFrame(insetBy(content->frame(), 13, 5));
  imageView()->setFrame({11, 11, 32, 32});
  const Rect b = content->bounds();
  textLabel()->setFrame({67, 0, b.width() - 67, b.height()});
  const Rect inset = insetBy(bounds(), 13, 5);
  if (backgroundView()) backgroundView()->setFrame(inset);
  if (selectedBackgroundView()) selectedBackgroundView()->setFrame(inset);
}

// --- The attic cell ---

std::shared_ptr<ZANAtticSidebarCell> ZANAtticSidebarCell::make(std::optional<std::string> reuseIdentifier) {
  auto cell = std::make_shared<ZANAtticSidebarCell>(platform::ui::TableViewCellStyle::Default, std::move(reuseIdentifier));
  cell->setUp();
  return cell;
}

platform::ui::TableCellClass ZANAtticSidebarCell::cellClass() {
  return sidebarCellClass<ZANAtticSidebarCell>("ZANAtticSidebarCell", rowHeight());
}

void ZANAtticSidebarCell::setUp() {
  styleLabelAndIcon(*this);
  textLabel()->setHighlightedTextColor(ZANResourcesPanel::atticPanelColorForSidebarTextHighlight());
  auto selected = std::make_shared<platform::ui::View>(bounds());
  selected->setBackgroundColor(platform::ui::Color::clear());
  setSelectedBackgroundView(selected);
}

bool ZANAtticSidebarCell::shouldUpdateCellWithObject(const std::shared_ptr<platform::ui::TableCellObject>& object) {
  const bool answer = TextCell::shouldUpdateCellWithObject(object);
  showHighlightedImage(*this, object.get());
  return answer;
}

void ZANAtticSidebarCell::setSelected(bool selected, bool animated) {
  TextCell::setSelected(selected, animated);
  followState(*this);
}

void ZANAtticSidebarCell::setHighlighted(bool highlighted, bool animated) {
  TextCell::setHighlighted(highlighted, animated);
  followState(*this);
}

void ZANAtticSidebarCell::prepareForReuse() {
  TextCell::prepareForReuse();
  imageView()->setHighlightedImage(std::nullopt);
}

void ZANAtticSidebarCell::layoutSubviews() {
  TextCell::layoutSubviews();
  const auto& content = contentView();
  content->setFrame(insetBy(content->frame(), 4, 0));
  imageView()->setFrame({6, 6, 32, 32});
  const Rect b = content->bounds();
  textLabel()->setFrame({48, 0, b.width() - 48, b.height()});
}
