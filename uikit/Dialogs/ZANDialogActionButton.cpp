// The dialog's action button: one-line titles measured as a kit button, wrapped titles measured
// beside the icon and centred vertically with it.
#include "uikit/Dialogs/ZANDialogActionButton.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "platform/ui/text/text_measure.h"
#include "uikit/Core/ZANRTLUtils.h"

using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::Size;

namespace {

// Expands the rectangle outward by the insets. For example, {10,10,20,20} grown by 2 on every side
// gives {8,8,24,24}.
Rect grown(const Rect& r, const EdgeInsets& insets) {
  return {r.minX() - insets.left, r.minY() - insets.top, r.width() + insets.horizontal(), r.height() + insets.vertical()};
}

// The smallest rectangle covering both a and b.
Rect unionOf(const Rect& a, const Rect& b) {
  const double minX = std::min(a.minX(), b.minX()), minY = std::min(a.minY(), b.minY());
  return {minX, minY, std::max(a.maxX(), b.maxX()) - minX, std::max(a.maxY(), b.maxY()) - minY};
}

}  // namespace

ZANDialogActionButton::ZANDialogActionButton(Rect frame, Group group, KRVButtonShape shape)
    : KRVButton(frame, std::move(group), shape) {
  // Exclusive touch keeps this button from tracking touches at the same time as other views.
  setExclusiveTouch(true);
}

std::shared_ptr<ZANDialogActionButton> ZANDialogActionButton::flatButton() {
  // No colour group, no raise on touch and no background colour give the flat look.
  auto button = std::make_shared<ZANDialogActionButton>(Rect{}, nullptr, KRVButtonShapeRectangle);
  button->finishSetUp();
  button->setShouldRaiseOnTouch(false);
  button->setBackgroundColor(std::nullopt);
  return button;
}

Size ZANDialogActionButton::titleSizeWithWidth(double width) const {
  // The title label is made with the button; reading it does not change the button.
  const auto& label = const_cast<ZANDialogActionButton*>(this)->titleLabel();
  platform::ui::AttributedString title = label->attributedText();
  // An empty title measures as zero without calling the text measure.
  if (title.length() == 0) return {0, 0};
  // The width is clamped at 0 so that insets larger than the space cannot pass a negative width.
  // Any line count other than exactly one is measured as multi-line.
  const Rect rect = platform::ui::boundingRect(title, {std::max(0.0, width), std::numeric_limits<double>::max()},
                                               {.usesLineFragmentOrigin = label->numberOfLines() != 1});
  // The size is rounded up to whole points so the measured text is not clipped.
  return {std::ceil(rect.width()), std::ceil(rect.height())};
}

Size ZANDialogActionButton::measure(Size size, Rect* titleFrame, Rect* imageFrame) const {
  const auto& label = const_cast<ZANDialogActionButton*>(this)->titleLabel();
  const EdgeInsets content = contentEdgeInsets();
  // The least height counts the top and bottom content insets on top of minimumContentHeight_.
  const double minimumHeight = minimumContentHeight_ + content.top + content.bottom;
  // One-line titles take the base button's measure, raised to both minimums.
  if (label->numberOfLines() == 1) {
    const Size base = KRVButton::sizeThatFits(size);
    return {std::max(base.width, minimumWidth_), std::max(base.height, minimumHeight)};
  }
  const Rect c = contentRectForBounds({0, 0, size.width, size.height});
  const EdgeInsets imageInsets = imageEdgeInsets(), titleInsets = titleEdgeInsets();
  const auto image = currentImage();
  const Size imageSize = image ? image->size() : Size{0, 0};
  // The image area includes its insets. The title area starts d past the content rect's left edge,
  // where d is the image area's right edge, or 0 without an image.
  const Rect imageArea = grown({c.minX() + imageInsets.left, c.minY() + imageInsets.top, imageSize.width, imageSize.height},
                               imageInsets);
  const double d = image ? imageArea.maxX() : 0;
  const Rect titleArea{c.minX() + d, c.minY(), c.width() - d, c.height()};
  // The title is measured in the title area's width less its left and right insets.
  const Size t = titleSizeWithWidth(titleArea.width() - titleInsets.left - titleInsets.right);
  const Rect titleRect = grown({titleArea.minX() + titleInsets.left, titleArea.minY() + titleInsets.top, t.width, t.height},
                               titleInsets);
  // The union of image and title, grown by the content insets, gives the size, which is then
  // raised to the minimums.
  const Rect all = grown(unionOf(imageArea, titleRect), content);
  const Size result{std::max(all.width(), minimumWidth_), std::max(all.height(), minimumHeight)};
  if (titleFrame)
    *titleFrame = {titleArea.minX() + titleInsets.left, std::floor((result.height - t.height) / 2), t.width, t.height};
  if (imageFrame)
    *imageFrame = {c.minX() + imageInsets.left, std::floor((result.height - imageSize.height) / 2), imageSize.width,
                   imageSize.height};
  return result;
}

Size ZANDialogActionButton::sizeThatFits(Size size) const { return sizeOfContentsWithSize(size); }

Size ZANDialogActionButton::sizeOfContentsWithSize(Size size) const { return measure(size, nullptr, nullptr); }

Size ZANDialogActionButton::sizeOfContentsWithSize(Size size, bool shouldLayout) {
  // One-line titles are left to the base layout; only multi-line titles with shouldLayout get
  // their frames placed here.
  if (!shouldLayout || titleLabel()->numberOfLines() == 1) return measure(size, nullptr, nullptr);
  Rect titleFrame, imageFrame;
  const Size result = measure(size, &titleFrame, &imageFrame);
  titleLabel()->setFrame(titleFrame);
  imageView()->setFrame(imageFrame);
  return result;
}

void ZANDialogActionButton::layoutSubviews() {
  KRVButton::layoutSubviews();
  // This runs after the base layout, so its frames replace the ones the base set.
  sizeOfContentsWithSize(bounds().size, true);
  // Mirroring applies only to this exact class and only when right-to-left relayout is due. It
  // moves the already-centred frames.
  if (typeid(*this) != typeid(ZANDialogActionButton) || !zan_shouldRelayoutSubviewsForRTL(*this)) return;
  imageView()->setFrame(ZANRelayoutFrameForRTLWithinContainerBounds(bounds(), imageView()->frame()));
  titleLabel()->setFrame(ZANRelayoutFrameForRTLWithinContainerBounds(bounds(), titleLabel()->frame()));
  if (!disableRTLTextAlignmentForTitle_) ZANAlignTextForRTLInView(*titleLabel());
}
