// The side view's profile row.
#include "uikit/Panel/SideView/ZANSideViewProfileCell.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Panel/ZANResourcesPanel.h"

namespace {
// Kept in single precision, as the row heights it guards against come from float arithmetic.
constexpr float kZeroHeightEpsilon = std::numeric_limits<float>::epsilon();
}  // namespace

std::shared_ptr<ZANSideViewProfileCell> ZANSideViewProfileCell::make(platform::ui::Rect frame) {
  return makeCell<ZANSideViewProfileCell>(frame);
}

void ZANSideViewProfileCell::setUp() {
  // The base setup runs first, then the avatar and e-mail label are added to the content view.
  ZANSideViewCell::setUp();
  setClipsToBounds(true);
  avatarView_ = std::make_shared<ZANSideViewAvatarView>();
  // With interaction off, touches on the avatar fall through to the cell.
  avatarView_->setUserInteractionEnabled(false);
  avatarView_->setAccessibilityIdentifier(kZANSideViewProfileAvatarAccessiblityIdentifier);
  contentView()->addSubview(avatarView_);

  emailLabel_ = std::make_shared<platform::ui::Label>();
  emailLabel_->setBackgroundColor(platform::ui::Color::clear());
  emailLabel_->setFont(ZANResourcesPanel::panelFontForSideViewProfileCellEmail());
  emailLabel_->setNumberOfLines(1);
  emailLabel_->setTextColor(ZANResourcesPanel::panelColorForSideViewCellText());
  emailLabel_->setAccessibilityIdentifier(kZANSideViewProfileEmailAccessiblityIdentifier);
  contentView()->addSubview(emailLabel_);
}

void ZANSideViewProfileCell::setEmail(std::optional<std::string> email) {
  emailLabel_->setText(std::move(email));
  setNeedsLayout();
}

bool ZANSideViewProfileCell::shouldHideFromAccessibility() const {
  // The height is compared against the float epsilon, about 1.19e-7. Only a row with no practical
  // height is hidden, and any visible height keeps it in accessibility.
  return bounds().size.height < static_cast<double>(kZeroHeightEpsilon);
}

std::optional<std::string> ZANSideViewProfileCell::accessibilityHint() const {
  return ZANResourcesPanel::panelProfileCellAccessibilityHintString();
}

void ZANSideViewProfileCell::prepareForReuse() {
  ZANSideViewCell::prepareForReuse();
  // The picture is cleared without the fade, so a reused row does not animate out the previous
  // profile's avatar.
  avatarView_->setAvatarImage(std::nullopt, false);
  emailLabel_->setText(std::nullopt);
}

void ZANSideViewProfileCell::layoutSubviews() {
  ZANSideViewCell::layoutSubviews();
  const platform::ui::Rect b = contentView()->bounds();
  const double h = b.size.height;
  // The avatar is a 40-point square at x 16, ignoring the bounds' origin, and centred vertically.
  // A 48-point row gives y = 4.
  avatarView_->setFrame({16, std::floor((h - 40) / 2), 40, 40});
  // The label starts at 72 and leaves 24 points at the end. A 280-wide content view gives 280 - 96
  // = 184.
  const double labelWidth = b.size.width - (b.origin.x + 72 + 24);
  // The fitted height is rounded and capped at the row height, so a zero-height row gets a
  // zero-height label.
  const double labelHeight = std::min(std::round(emailLabel_->sizeThatFits({labelWidth, h}).height), h);
  emailLabel_->setFrame({b.origin.x + 72, std::floor((h - labelHeight) / 2), labelWidth, labelHeight});
  // The content view is mirrored for right-to-left only when the object is exactly this class, not
  // a subclass.
  if (typeid(*this) == typeid(ZANSideViewProfileCell)) zan_relayoutSubviewsForRTL(*contentView());
}
