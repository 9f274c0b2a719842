// The dialog card: its parts, appearance, settings, links, checkbox and accessibility. The lines
// and the layout pass are in ZANDialogViewLayout.cpp, the actions in ZANDialogViewActions.cpp.
#include "uikit/Dialogs/ZANDialogView.h"

#include "uikit/Dialogs/internal/ZANDialogViewRelay.h"

#include "uikit/Core/ZANRTLUtils.h"
#include "uikit/Core/ZANResources.h"
#include "uikit/Dialogs/ZANDialogsStrings.h"
#include "uikit/Typography/ZANTypography.h"

using platform::ui::Color;
using platform::ui::EdgeInsets;
using platform::ui::Rect;
using platform::ui::View;

namespace {

// The card's header band and body follow the card's own white background.
const Color kCardBackground = Color::white(1);

// A button as the resources set its per-state images.
class StatefulButton : public ZANStatefulButton {
 public:
  // Forwards the resources' per-state calls to the wrapped button. It holds a reference, so it
  // must not outlive that button.
  explicit StatefulButton(platform::ui::Button& button) : button_(button) {}
  void setImage(std::optional<platform::ui::UiImage> image, ZANControlState state) override {
    // The kit's state is passed to the platform by a cast of its value.
    button_.setImage(std::move(image), static_cast<platform::ui::ControlState>(state));
  }
  void setBackgroundImage(std::optional<platform::ui::UiImage> image, ZANControlState state) override {
    button_.setBackgroundImage(std::move(image), static_cast<platform::ui::ControlState>(state));
  }
  void setTitleColor(std::optional<Color> color, ZANControlState state) override {
    button_.setTitleColor(color, static_cast<platform::ui::ControlState>(state));
  }

 private:
  platform::ui::Button& button_;
};

// What a screen reader reads for a label: its accessibility label, else its text (as the system's
// labels answer).
bool hasSpokenLabel(const platform::ui::Label& label) {
  // Any accessibility label that is set counts, even an empty one; otherwise the text must be
  // present and non-empty.
  if (label.accessibilityLabel()) return true;
  return label.text() && !label.text()->empty();
}

}  // namespace

// The constructor creates every part but attaches none of them; make() does that. The relay is
// given *this as its owner.
ZANDialogView::ZANDialogView(Rect frame)
    : ZANMultiLineView(frame),
      relay_(std::make_shared<Relay>(*this)),
      shadowLayer_(std::make_shared<PVXShadowLayer>()),
      scrollView_(std::make_shared<platform::ui::ScrollView>(bounds())),
      headerBackgroundView_(std::make_shared<View>()),
      titleBackgroundImageView_(std::make_shared<platform::ui::ImageView>()),
      imageView_(std::make_shared<platform::ui::ImageView>()),
      titleLabel_(std::make_shared<platform::ui::Label>()),
      subtitleLabel_(std::make_shared<platform::ui::Label>()),
      attributedTextLabel_(std::make_shared<platform::ui::AttributedLabel>()),
      checkboxButton_(std::make_shared<ZANCheckboxButton>()),
      extraContentView_(std::make_shared<ZANDialogContentView>()),
      actionButtonColorGroup_(KRVColorGroup::zantorBlueColors()),
      actionButtonTitleColor_(KRVColorGroup::zantorBlueColors()->regularColor()),
      actionButtonIconColor_(KRVColorGroup::zantorBlueColors()->regularColor()) {
  setShouldLayoutForRTL(true);
  setIgnoreFlexibilityInSizeThatFits(true);
  setBackgroundColor(kCardBackground);
}

// A card made only by the constructor has no subviews attached; make() assembles them after
// construction.
std::shared_ptr<ZANDialogView> ZANDialogView::make(Rect frame) {
  std::shared_ptr<ZANDialogView> card(new ZANDialogView(frame));
  card->assembleSubviews();
  return card;
}

void ZANDialogView::assembleSubviews() {
  // The kit's two-part shadow, cast by a shadow layer behind the card's contents.
  layer()->insertSublayer(shadowLayer_, 0);

  titleBackgroundImageView_->setBackgroundColor(Color::clear());
  imageView_->setBackgroundColor(Color::clear());
  titleLabel_->setBackgroundColor(Color::clear());
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setFont(dialogTitleFont());
  titleLabel_->setTextAlignment(platform::ui::TextAlignment::Left);
  titleLabel_->setTextColor(dialogTitleColor());
  // The header trait is added to the label's existing traits.
  titleLabel_->setAccessibilityTraits(titleLabel_->accessibilityTraits() | platform::ui::kAccessibilityTraitHeader);

  subtitleLabel_->setBackgroundColor(kCardBackground);
  subtitleLabel_->setNumberOfLines(0);
  subtitleLabel_->setFont(dialogBodyFont());
  subtitleLabel_->setTextAlignment(platform::ui::TextAlignment::Left);
  subtitleLabel_->setTextColor(dialogBodyColor());

  // The relay receives the attributed label's delegate calls, such as link taps.
  attributedTextLabel_->setDelegate(relay_);
  attributedTextLabel_->setLinkColor(ZANResources::sharedInstance()->actionColor());
  attributedTextLabel_->setNumberOfLines(0);
  attributedTextLabel_->setBackgroundColor(kCardBackground);

  const auto& checkboxTitle = checkboxButton_->titleLabel();
  checkboxTitle->setFont(dialogBodyFont());
  checkboxTitle->setNumberOfLines(0);
  checkboxButton_->setTitleColor(ZANResources::sharedInstance()->lightTextColor(), platform::ui::kControlStateNormal);
  checkboxButton_->setContentHorizontalAlignment(platform::ui::ContentHorizontalAlignment::Left);
  // With full system mirroring in a right-to-left layout, the 20-point gap goes on the left and
  // the title shifts 10 points the other way. Otherwise the gap is on the right and the title
  // moves 10 points right.
  if (ZANRTLCanSupportFullMirroring() && ::zan_shouldRelayoutSubviewsForRTL(*checkboxButton_)) {
    checkboxButton_->setContentEdgeInsets({0, 20, 0, 0});
    checkboxButton_->setTitleEdgeInsets({0, -10, 0, 10});
  } else {
    checkboxButton_->setContentEdgeInsets({0, 0, 0, 20});
    checkboxButton_->setTitleEdgeInsets({0, 10, 0, -10});
  }
  // The adapter lives on the stack and is used only during applyImageSelector, which sets the
  // checkbox image for each state.
  StatefulButton checkboxStates(*checkboxButton_);
  ZANResources::sharedInstance()->applyImageSelector(
      [](const ZANResources& resources, ZANControlState state) { return resources.checkboxImageForState(state); },
      checkboxStates);
  checkboxButton_->addTarget(
      relay_, [relay = relay_.get()](platform::ui::Control& sender, const platform::ui::Event*) {
        // Senders that are not buttons are ignored. A tap toggles selection through the card that
        // owns the relay.
        if (auto* button = dynamic_cast<platform::ui::Button*>(&sender)) relay->owner().didTapCheckbox(*button);
      },
      platform::ui::kControlEventTouchUpInside);
  checkboxButton_->setAccessibilityIdentifier(kZANDialogViewCheckboxAutomationIdentifier);
  checkboxButton_->setIsAccessibilityElement(true);

  scrollView_->setBackgroundColor(Color::clear());
  addSubview(scrollView_);
  addSubview(headerBackgroundView_);
  addSubview(titleBackgroundImageView_);
  addSubview(imageView_);
  addSubview(titleLabel_);
  scrollView_->addSubview(subtitleLabel_);
  scrollView_->addSubview(attributedTextLabel_);
  scrollView_->addSubview(checkboxButton_);
  scrollView_->addSubview(extraContentView_);
  // The screen reader visits the title first, then the scrolled body.
  accessibilityElementsInOrder_ = {titleLabel_, scrollView_};
}

ZANDialogView::~ZANDialogView() = default;

platform::ui::Font ZANDialogView::dialogTitleFont() { return ZANTypography::titleFont(); }
platform::ui::Font ZANDialogView::dialogBodyFont() { return ZANTypography::body1Font(); }
platform::ui::Font ZANDialogView::dialogButtonFont() { return ZANTypography::buttonFont(); }
Color ZANDialogView::dialogTitleColor() { return *KRVColorGroup::textColorOnColor(Color::white(1), 0.87, 0); }
Color ZANDialogView::dialogBodyColor() { return *KRVColorGroup::textColorOnColor(Color::white(1), 0.54, 0); }

void ZANDialogView::applyLink(const std::string& url, platform::ui::TextRange range) {
  // A range that was not found adds no link.
  if (range.location == platform::ui::kTextRangeNotFound) return;
  attributedTextLabel_->addLink(url, range);
}

void ZANDialogView::setJustifiedViews(std::vector<std::shared_ptr<View>> views) {
  // The previous views leave the scroll view before the list is replaced; null entries are skipped
  // on both passes.
  for (const auto& view : justifiedViews_)
    if (view) view->removeFromSuperview();
  justifiedViews_ = std::move(views);
  for (const auto& view : justifiedViews_)
    if (view) scrollView_->addSubview(view);
}

void ZANDialogView::setSubtitleScrollable(bool scrollable) {
  // Nothing happens when the setting is unchanged. Otherwise the subtitle moves into the scroll
  // view below the attributed text, or onto the card below the title, and layout reruns.
  if (scrollable == subtitleScrollable_) return;
  subtitleScrollable_ = scrollable;
  subtitleLabel_->removeFromSuperview();
  if (scrollable) {
    scrollView_->insertSubviewBelow(subtitleLabel_, attributedTextLabel_.get());
  } else {
    insertSubviewBelow(subtitleLabel_, titleLabel_.get());
  }
  setNeedsLayout();
}

void ZANDialogView::setExtraContentViewInsets(const EdgeInsets& insets) {
  // Layout reruns so the new insets take effect.
  extraContentViewInsets_ = insets;
  setNeedsLayout();
}

void ZANDialogView::setActionButtonColorGroup(Group group) {
  // A group sets both the title and icon colours to its regular colour; a null group clears both.
  actionButtonColorGroup_ = std::move(group);
  const auto tone = actionButtonColorGroup_ ? actionButtonColorGroup_->regularColor() : std::nullopt;
  actionButtonTitleColor_ = tone;
  actionButtonIconColor_ = tone;
  updateButtonColors();
}

void ZANDialogView::setActionButtonTitleColor(std::optional<Color> color) {
  // An explicit colour drops the group; the other colour keeps its current value.
  actionButtonColorGroup_ = nullptr;
  actionButtonTitleColor_ = color;
  updateButtonColors();
}

void ZANDialogView::setActionButtonIconColor(std::optional<Color> color) {
  actionButtonColorGroup_ = nullptr;
  actionButtonIconColor_ = color;
  updateButtonColors();
}

void ZANDialogView::setActionButtonOpacity(double opacity) {
  actionButtonOpacity_ = opacity;
  // The opacity is stored and applied to every current action button.
  for (const auto& action : actions_) action.button->setAlpha(opacity);
}

void ZANDialogView::setActionLayoutStyle(ZANDialogActionLayoutStyle style) {
  actionLayoutStyle_ = style;
  // The dialog style colours the buttons, prefers them side by side, does not stretch them to full
  // width and sets a least height of 36. Every other style uses full-width buttons at 48.
  const bool dialogButtons = style == ZANDialogActionLayoutStyleDialog;
  useFullWidthButtons_ = !dialogButtons;
  colorizeActionButtons_ = dialogButtons;
  preferHorizontallyAlignedButtons_ = dialogButtons;
  minimumActionButtonHeight_ = dialogButtons ? 36 : 48;
}

EdgeInsets ZANDialogView::contentInsets() const {
  switch (actionLayoutStyle_) {
    case ZANDialogActionLayoutStyleDialog: return {24, 24, 16, 24};
    case ZANDialogActionLayoutStyleList: return {24, 16, 16, 16};
    // Styles other than dialog and list get no insets.
    default: return {0, 0, 0, 0};
  }
}

void ZANDialogView::flashScrollIndicators() {
  // The indicators flash only when the content is taller than the frame, that is, when it can
  // scroll.
  if (scrollView_->frame().height() < scrollView_->contentSize().height) scrollView_->flashScrollIndicators();
}

void ZANDialogView::didTapCheckbox(platform::ui::Button& button) { button.setSelected(!button.isSelected()); }

std::optional<std::vector<std::shared_ptr<platform::ui::Accessible>>> ZANDialogView::accessibilityElements() const {
  return accessibilityElementsInOrder_;
}

std::shared_ptr<platform::ui::Accessible> ZANDialogView::accessibilityElementForVoiceOverPresentation() {
  // Focus goes first to a spoken title, then a spoken subtitle, then the first action's button,
  // and otherwise to the card itself.
  if (hasSpokenLabel(*titleLabel_)) return titleLabel_;
  if (hasSpokenLabel(*subtitleLabel_)) return subtitleLabel_;
  if (!actions_.empty()) return actions_.front().button;
  return std::static_pointer_cast<View>(shared_from_this());
}
