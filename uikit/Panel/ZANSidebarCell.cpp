// The sidebar's row objects and cells.
#include "uikit/Panel/ZANSidebarCell.h"

#include "uikit/Panel/ZANResourcesPanel.h"
#include "uikit/Panel/ZANSidebarCellObject.h"

using platform::ui::Rect;

namespace {

// Shrinks a rect by dx on the left and right and by dy on the top and bottom. For example, (0, 0,
// 320, 64) with 13 and 5 gives (13, 5, 294, 54).
Rect insetBy(const Rect& r, double dx, double dy) { return {r.minX() + dx, r.minY() + dy, r.width() - 2 * dx, r.height() - 2 * dy}; }

}  // namespace

// Each row object names its look's class, so the cell factory builds the matching cell for it.
std::optional<platform::ui::TableCellClass> ZANSidebarCellObject::cellClass() const { return ZANSidebarCell::cellClass(); }
std::optional<platform::ui::TableCellClass> ZANAtticSidebarCellObject::cellClass() const {
  return ZANAtticSidebarCell::cellClass();
}

// --- What both looks share ---

template <class Cell>
platform::ui::TableCellClass ZANSidebarCellBase::cellClassOf(const char* name) {
  platform::ui::TableCellClass cellClass;
  cellClass.name = name;
  // The lambdas capture nothing. Making a cell goes through the look's own make(), so the styling
  // done there also applies to factory-built cells.
  cellClass.make = [](const std::string& identifier) -> std::shared_ptr<platform::ui::TableViewCell> {
    return Cell::make(identifier);
  };
  // The height ignores the object, index path and table. Every row of a look gets its fixed
  // rowHeight(): 64 for the normal cell and 44 for the attic cell.
  cellClass.heightForObject = [](const platform::ui::TableCellObject&, platform::ui::IndexPath,
                                 platform::ui::TableView&) -> std::optional<double> { return Cell::rowHeight(); };
  return cellClass;
}

void ZANSidebarCellBase::styleLabelAndIcon() {
  const auto& label = textLabel();
  label->setFont(ZANResourcesPanel::panelFontForSidebarItem());
  label->setTextColor(ZANResourcesPanel::panelColorForSidebarItemText());
  label->setBackgroundColor(platform::ui::Color::clear());
  // Centring draws the icon at its own size inside the 32-point frame that layoutSubviews gives
  // it, without scaling it.
  imageView()->setContentMode(platform::ui::ContentMode::Center);
}

bool ZANSidebarCellBase::shouldUpdateCellWithObject(const std::shared_ptr<platform::ui::TableCellObject>& object) {
  // The kit's update runs first. Its answer is returned unchanged after the highlighted icon is
  // set.
  const bool answer = TextCell::shouldUpdateCellWithObject(object);
  // Only a sidebar row object carries a highlighted icon. For any other object, the image view
  // keeps what it had, which prepareForReuse clears.
  if (auto* sidebar = dynamic_cast<const ZANSidebarCellObject*>(object.get()))
    imageView()->setHighlightedImage(sidebar->highlightedImage());
  return answer;
}

void ZANSidebarCellBase::setSelected(bool selected, bool animated) {
  TextCell::setSelected(selected, animated);
  followState();
}

void ZANSidebarCellBase::setHighlighted(bool highlighted, bool animated) {
  TextCell::setHighlighted(highlighted, animated);
  followState();
}

void ZANSidebarCellBase::followState() {
  // The selection views take their frames at the next layout.
  textLabel()->setHighlighted(isSelected() || isHighlighted());
  setNeedsLayout();
}

void ZANSidebarCellBase::prepareForReuse() {
  TextCell::prepareForReuse();
  // This keeps a reused cell from showing the previous row's highlighted icon.
  imageView()->setHighlightedImage(std::nullopt);
}

// --- The normal cell ---

std::shared_ptr<ZANSidebarCell> ZANSidebarCell::make(std::optional<std::string> reuseIdentifier) {
  auto cell = std::make_shared<ZANSidebarCell>(platform::ui::TableViewCellStyle::Default, std::move(reuseIdentifier));
  cell->styleLabelAndIcon();
  return cell;
}

platform::ui::TableCellClass ZANSidebarCell::cellClass() { return cellClassOf<ZANSidebarCell>("ZANSidebarCell"); }

void ZANSidebarCell::layoutSubviews() {
  TextCell::layoutSubviews();
  const auto& content = contentView();
  // The content is inset 13 points at the sides and 5 at the top and bottom, so each row shows as
  // a card with gaps around it.
  content->setFrame(insetBy(content->frame(), 13, 5));
  imageView()->setFrame({11, 11, 32, 32});
  const Rect b = content->bounds();
  // The title starts at 67, which leaves 24 points after the icon's right edge at 43. It fills the
  // rest of the content's width and all of its height.
  textLabel()->setFrame({67, 0, b.width() - 67, b.height()});
  // The background and selected-background views are inset from the cell's bounds by the same
  // amounts, so they line up with the inset content.
  const Rect inset = insetBy(bounds(), 13, 5);
  if (backgroundView()) backgroundView()->setFrame(inset);
  if (selectedBackgroundView()) selectedBackgroundView()->setFrame(inset);
}

// --- The attic cell ---

std::shared_ptr<ZANAtticSidebarCell> ZANAtticSidebarCell::make(std::optional<std::string> reuseIdentifier) {
  auto cell = std::make_shared<ZANAtticSidebarCell>(platform::ui::TableViewCellStyle::Default, std::move(reuseIdentifier));
  cell->styleLabelAndIcon();
  cell->textLabel()->setHighlightedTextColor(ZANResourcesPanel::atticPanelColorForSidebarTextHighlight());
  // The clear selected background, sized to the cell at creation, means selection shows only
  // through the blue title.
  auto selected = std::make_shared<platform::ui::View>(cell->bounds());
  selected->setBackgroundColor(platform::ui::Color::clear());
  cell->setSelectedBackgroundView(selected);
  return cell;
}

platform::ui::TableCellClass ZANAtticSidebarCell::cellClass() { return cellClassOf<ZANAtticSidebarCell>("ZANAtticSidebarCell"); }

void ZANAtticSidebarCell::layoutSubviews() {
  TextCell::layoutSubviews();
  const auto& content = contentView();
  content->setFrame(insetBy(content->frame(), 4, 0));
  // In a 44-point row, 6 + 32 + 6 centres the icon vertically. The title starts at 48, 10 points
  // past the icon. The content is inset 4 points at the sides only, and the background views keep
  // the frames the kit gives them.
  imageView()->setFrame({6, 6, 32, 32});
  const Rect b = content->bounds();
  textLabel()->setFrame({48, 0, b.width() - 48, b.height()});
}
