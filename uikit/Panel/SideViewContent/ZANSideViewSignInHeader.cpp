// The sign-in header.
#include "uikit/Panel/SideViewContent/ZANSideViewSignInHeader.h"

#include <typeinfo>

#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Panel/ZANResourcesPanel.h"

// setUp runs only after the constructor has chosen the colour group that setUp reads.
std::shared_ptr<ZANSideViewSignInHeader> ZANSideViewSignInHeader::make(platform::ui::Rect frame,
                                                                       std::shared_ptr<const KRVColorGroup> colorGroup) {
  auto header = std::make_shared<ZANSideViewSignInHeader>(frame, std::move(colorGroup));
  header->setUp();
  return header;
}

ZANSideViewSignInHeader::ZANSideViewSignInHeader(platform::ui::Rect frame,
                                                 std::shared_ptr<const KRVColorGroup> colorGroup)
    : platform::ui::View(frame), colorGroup_(colorGroup ? std::move(colorGroup) : KRVColorGroup::zantorBlueColors()) {}

// The button uses the header's colour group. Its content alignment is fixed once, from the RTL
// state at this moment. The image and title are set for the normal state only.
void ZANSideViewSignInHeader::setUp() {
  setBackgroundColor(colorGroup_->regularColor());
  signInButton_ = ZANSideViewSignInButton::flatButtonWithColorGroup(colorGroup_);
  signInButton_->setFlatButtonHasOpaqueBackground(true);
  const bool mirrored = ZANRTLCanSupportFullMirroring() && zan_shouldRelayoutSubviewsForRTL(*this);
  signInButton_->setContentHorizontalAlignment(mirrored ? platform::ui::ContentHorizontalAlignment::Right
                                                        : platform::ui::ContentHorizontalAlignment::Left);
  signInButton_->setAccessibilityIdentifier(kZANSignInButtonAccessiblityIdentifier);
  signInButton_->setImage(ZANResourcesPanel::accountCircle(), platform::ui::kControlStateNormal);
  signInButton_->setTitle(ZANResourcesPanel::panelSignInString(), platform::ui::kControlStateNormal);
  addSubview(signInButton_);
}

void ZANSideViewSignInHeader::layoutSubviews() {
  platform::ui::View::layoutSubviews();
  // The null check covers a button cleared through setSignInButton.
  if (signInButton_) signInButton_->setFrame(bounds());
  // The generic RTL relayout runs only when full mirroring is unsupported and the object is
  // exactly this class. Otherwise the button keeps the frame it was given, and the alignment set
  // in setUp places its content.
  if (!ZANRTLCanSupportFullMirroring() && typeid(*this) == typeid(ZANSideViewSignInHeader)) {
    zan_relayoutSubviewsForRTL(*this);
  }
}
