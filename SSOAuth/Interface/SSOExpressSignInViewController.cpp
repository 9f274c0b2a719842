// The express sign-in panel: making it, its views, their frames and the continue title.
//
// Layout, with the view's width W: the skip allowance s is 46 points while the skip button shows;
// the panel is s + 144 points high (s + 276 with multiple selection) at the bottom of the view, the
// backdrop above it. The content is w = min(W, 320) wide and centred. Multiple selection: the
// selector fills (x, 0, w, P - 76 - s) and the fade lies 57 high at P - 133 - s. Single selection:
// the account row (w - 24 wide) is centred in the top 80 points, 4 lower, with the expand button at
// its trailing end. The continue button (w - 32 wide, 36 high, centred) sits at P - 60 - s, or at
// floor(P / 2) - 18 - s when there is no account row; the skip button 10 points above the bottom.
#include "SSOAuth/Interface/SSOExpressSignInViewController.h"

#include <cmath>

#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "SSOAuth/SSOResources.h"
#include "platform/base/assert.h"
#include "uikit/Core/KRVColorGroup.h"
#include "uikit/KorvelCollections/KRVCollectionViewStyleController.h"

using platform::ui::Rect;

namespace {

// One mid grey for both the root view and the backdrop above the panel.
const platform::ui::Color kGray = platform::ui::Color::white(0.5);

}  // namespace

std::shared_ptr<SSOExpressSignInViewController> SSOExpressSignInViewController::make(
    std::shared_ptr<SSOService> service, bool multipleSelection, std::int64_t accountSelectorAppearance) {
  PLATFORM_ASSERT(service != nullptr, "The express sign-in panel needs a sign-in service.");
  // Read before the service is moved into the panel below.
  auto recent = service->recentlySelectedIdentity();
  auto panel = std::make_shared<SSOExpressSignInViewController>();
  panel->multipleSelection_ = multipleSelection;
  panel->service_ = std::move(service);
  panel->backgroundView_ = std::make_shared<platform::ui::View>();
  panel->backgroundView_->setBackgroundColor(kGray);
  if (multipleSelection) {
    // The panel is its own selector's delegate. The selector gets the panel's rotation answers: no
    // autorotation, portrait only.
    panel->accountSelector_ = SSOAccountSelectorViewController::makeForMultipleSelection(
        panel->service_, panel->shouldAutorotate(), panel->supportedInterfaceOrientations(), true, std::nullopt, {},
        std::static_pointer_cast<SSOAccountSelectorDelegate>(panel));
    if (accountSelectorAppearance == kSSOAccountSelectorAppearanceBottomSheet)
      panel->accountSelector_->setAppearance(kSSOAccountSelectorAppearanceBottomSheet);
    panel->accountSelector_->setDisableAccountManagement(true);
  } else {
    // The row starts on the service's most recent account, since no express identity can be set
    // before make() returns.
    panel->contentObject_ = SSOIdentityContentViewObject::objectWithIdentity(recent, panel->service_->profileSource());
    panel->contentObject_->setProfileImageCircular(true);
  }
  return panel;
}

std::shared_ptr<SSOExpressSignInViewController> SSOExpressSignInViewController::self() {
  // Needs the panel to be owned by a shared_ptr, as make() provides.
  return std::static_pointer_cast<SSOExpressSignInViewController>(sharedFromThis());
}

SSOExpressSignInViewController::Identity SSOExpressSignInViewController::offeredIdentity() {
  // The most recent account may also be null. The row and expand button are then hidden and the
  // continue button starts the full sign-in.
  return expressIdentity_ ? expressIdentity_ : service_->recentlySelectedIdentity();
}

// --- Views -----------------------------------------------------------------------------------------

void SSOExpressSignInViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  // The backdrop is added first so the white panel lies above it.
  view()->setBackgroundColor(kGray);
  view()->addSubview(backgroundView_);
  expressView_ = std::make_shared<platform::ui::View>();
  expressView_->setBackgroundColor(platform::ui::Color::white(1));
  view()->addSubview(expressView_);
  // makeButtons() adds the buttons to expressView_, so the panel view must already exist here.
  makeButtons();
  if (multipleSelection_) {
    // Child containment order: add the child, add its view, then tell it it has moved to its
    // parent.
    addChildViewController(accountSelector_);
    expressView_->addSubview(accountSelector_->view());
    accountSelector_->didMoveToParentViewController(self());
    accountSelector_->collectionView()->styleController()->setCellStyle(KRVCollectionViewCellStyleDefault);
    // Added after the selector's view so the fade draws over the selector's lower edge.
    gradientView_ = std::make_shared<SSOGradientView>();
    expressView_->addSubview(gradientView_);
  } else {
    // Made with an empty frame; updateSubviewFrames() gives it its size.
    contentView_ = SSOIdentityContentView::make({});
    contentView_->updateViewWithObject(contentObject_);
    expressView_->addSubview(contentView_);
    expandButton_ = KRVButton::flatButton();
    expandButton_->setImage(SSOResources::resources()->dropDownImage(), platform::ui::kControlStateNormal);
    expandButton_->setContentEdgeInsets({});
    expandButton_->setAccessibilityLabel(SSOLocalizedString(SSOStringIDButtonChooseAnotherAccount));
    std::weak_ptr<SSOExpressSignInViewController> weak = self();
    // The button's action holds the panel weakly so the button does not keep its own controller
    // alive.
    expandButton_->addTarget(
        self(),
        [weak](platform::ui::Control&, const platform::ui::Event*) {
          if (auto panel = weak.lock()) panel->didTapExpandButton();
        },
        platform::ui::kControlEventTouchUpInside);
    expressView_->addSubview(expandButton_);
  }
  // Hidden state comes before frames because the frames depend on whether the row is hidden.
  updateHiddenViews();
  updateSubviewFrames();
  updateButtonTitle();
}

void SSOExpressSignInViewController::makeButtons() {
  std::weak_ptr<SSOExpressSignInViewController> weak = self();
  continueButton_ = KRVButton::flatButtonWithColorGroup(KRVColorGroup::zantorBlueColors());
  continueButton_->setTitle(SSOLocalizedString(SSOStringIDButtonContinueSignInDefault), platform::ui::kControlStateNormal);
  continueButton_->setFlatButtonHasOpaqueBackground(true);
  continueButton_->addTarget(
      self(),
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto panel = weak.lock()) panel->didTapContinueButton();
      },
      platform::ui::kControlEventTouchUpInside);
  expressView_->addSubview(continueButton_);

  skipButton_ = KRVButton::flatButtonWithColorGroup(KRVColorGroup::zantorBlueColors());
  skipButton_->setCustomTitleColor(KRVColorGroup::greyColors()->regularColor());
  skipButton_->setTitle(SSOLocalizedString(SSOStringIDButtonSkipSignIn), platform::ui::kControlStateNormal);
  skipButton_->addTarget(
      self(),
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto panel = weak.lock()) panel->didTapSkipButton();
      },
      platform::ui::kControlEventTouchUpInside);
  // Follows the flag as it stands, so setShowSkipButton() called before the view loads still takes
  // effect.
  skipButton_->setHidden(!showSkipButton_);
  expressView_->addSubview(skipButton_);
}

void SSOExpressSignInViewController::updateHiddenViews() {
  // Multiple selection has no row, and before loading the row views do not exist.
  if (multipleSelection_ || !isViewLoaded()) return;
  const bool hidden = !contentObject_->identity();
  contentView_->setHidden(hidden);
  expandButton_->setHidden(hidden);
}

void SSOExpressSignInViewController::updateButtonTitle() {
  if (!continueButton_) return;
  const auto setTitle = [this](const std::string& title) {
    continueButton_->setTitle(title, platform::ui::kControlStateNormal);
  };
  // Each call bumps the generation. For example, offering A takes generation 1 and offering B then
  // takes 2, so A's late profile answer carries 1 and is dropped.
  const std::uint64_t generation = ++titleGeneration_;
  if (multipleSelection_) {
    setTitle(SSOLocalizedString(SSOStringIDButtonContinueSignInDefault));
    return;
  }
  const auto identity = contentObject_->identity();
  if (!identity) {
    setTitle(SSOLocalizedString(SSOStringIDButtonSignIn));
    return;
  }
  // Until the profile answers (and when it fails) the title is the plain one.
  setTitle(SSOLocalizedString(SSOStringIDButtonContinueSignInDefault));
  const auto& source = service_->profileSource();
  // Without a profile source the plain title stays.
  if (!source) return;
  std::weak_ptr<SSOExpressSignInViewController> weak = self();
  source->fetchProfileForIdentity(identity, true,
                                  [weak, generation](std::shared_ptr<SSOIdentityPrivate>, SSOProfilePtr profile,
                                                     std::optional<platform::Error>) {
                                    auto panel = weak.lock();
                                    // An answer for an account offered before changes nothing.
                                    if (!panel || panel->titleGeneration_ != generation) return;
                                    const auto given = SSOProfileSource::primaryGivenNameForProfile(profile);
                                    // A missing profile, or a missing or empty given name, keeps
                                    // the plain title.
                                    if (!profile || !given || given->empty()) return;
                                    panel->continueButton_->setTitle(
                                        SSOLocalizedFormat(SSOStringIDButtonContinueSignInFullName, *given),
                                        platform::ui::kControlStateNormal);
                                  });
}

// --- Frames ----------------------------------------------------------------------------------------

void SSOExpressSignInViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  updateSubviewFrames();
}

void SSOExpressSignInViewController::updateSubviewFrames() {
  if (!isViewLoaded() || !expressView_) return;
  const Rect bounds = view()->bounds();
  const double W = bounds.width();
  // Worked examples. Single selection with skip: P = 46 + 144 = 190. Multiple selection without
  // skip: P = 276.
  const double s = showSkipButton_ ? kSkipAllowance : 0;
  const double P = s + (multipleSelection_ ? kMultiplePanelHeight : kSinglePanelHeight);
  expressView_->setFrame({bounds.minX(), bounds.maxY() - P, W, P});
  // std::max keeps the backdrop height at zero or above when the view is shorter than the panel.
  backgroundView_->setFrame({bounds.minX(), bounds.minY(), W, std::max(0.0, bounds.height() - P)});
  const double w = std::min(W, kContentWidth);
  // For W = 375: w = 320 and x = floor(55 / 2) = 27.
  const double x = std::floor((W - w) / 2);
  bool rowShown = false;
  if (multipleSelection_) {
    // With P = 276 and s = 0: the selector is 200 high and the fade lies at y 143, so it ends at
    // 200, the selector's bottom.
    accountSelector_->view()->setFrame({x, 0, w, P - 60 - 16 - s});
    gradientView_->setFrame({x, P - 60 - 73 - s, w, 57});
    rowShown = true;
  } else if (!contentView_->isHidden()) {
    const double rowWidth = w - 24;
    // A missing height counts as zero. The row is centred in the top 80 points, then moved down 4.
    const double height = SSOIdentityContentView::viewClass().heightForObject(*contentObject_, rowWidth).value_or(0);
    contentView_->setFrame({x, std::floor((80 - height) / 2) + 4, rowWidth, height});
    // A 48-point square that overlaps the row's trailing 28 points, at a fixed y of 32.
    expandButton_->setFrame({contentView_->frame().maxX() - 28, 32, 48, 48});
    rowShown = true;
  }
  const double b = w - 32;
  // For W = 375: b = 288 and the button x is floor(87 / 2) = 43. Single selection with skip puts
  // it at y 190 - 60 - 46 = 84; with no row, at 95 - 18 - 46 = 31.
  const double y = rowShown ? P - 60 - s : std::floor(P / 2) - 18 - s;
  continueButton_->setFrame({std::floor((W - b) / 2), y, b, 36});
  // This y ignores s. With P = 190 it is 144, which keeps the skip button 10 points above the
  // panel's bottom.
  if (showSkipButton_) skipButton_->setFrame({continueButton_->frame().minX(), P - 36 - 10, b, 36});
}

// --- Public state ----------------------------------------------------------------------------------

void SSOExpressSignInViewController::setExpressIdentity(Identity identity) {
  expressIdentity_ = std::move(identity);
  // In multiple selection the identity is only stored; no view uses it.
  if (multipleSelection_) return;
  // The content object is updated even before the view loads; contentView_ exists only after
  // loading.
  contentObject_->setIdentity(offeredIdentity());
  if (contentView_) contentView_->updateViewWithObject(contentObject_);
  updateHiddenViews();
  updateButtonTitle();
  // Frames are recomputed on the next layout pass, because showing or hiding the row moves the
  // continue button.
  if (isViewLoaded()) view()->setNeedsLayout();
}

void SSOExpressSignInViewController::setShowSkipButton(bool show) {
  // An unchanged value changes nothing and causes no layout.
  if (show == showSkipButton_) return;
  showSkipButton_ = show;
  if (skipButton_) skipButton_->setHidden(!show);
  if (isViewLoaded()) view()->setNeedsLayout();
}
