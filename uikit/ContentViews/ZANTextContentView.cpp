// The text content view: set-up, update, reuse, highlight, enabled look and accessibility.
#include "uikit/ContentViews/ZANTextContentView.h"

#include "platform/ui/collection/collection_reusable_view.h"
#include "uikit/ContentViews/ZANResourcesContentViews.h"
#include "uikit/Core/ZANResources.h"

using platform::ui::Color;
using platform::ui::Label;

const ZANTextContentViewClass& ZANTextContentView::viewClass() {
  static const ZANContentViewClassFor<ZANTextContentView, ZANTextContentViewClass> instance;
  return instance;
}

std::shared_ptr<ZANTextContentView> ZANTextContentView::make(platform::ui::Rect frame) {
  return ZANMakeContentView<ZANTextContentView>(frame);
}

ZANTextContentViewObject* ZANTextContentView::textObject() const {
  // The cast yields null when there is no object or when the object is not a text object, and
  // every caller tests for that.
  return dynamic_cast<ZANTextContentViewObject*>(object().get());
}

void ZANTextContentView::initWithFrame() {
  ZANBaseContentView::initWithFrame();
  // textViewClass() is virtual, so a subclass's class object supplies the labels, fonts and line
  // settings used below.
  const auto& cls = textViewClass();
  const auto& resources = *ZANResources::sharedInstance();
  textLabel_ = cls.createTextLabel();
  detailTextLabel_ = cls.createDetailTextLabel();
  imageView_ = std::make_shared<platform::ui::ImageView>();
  addSubview(textLabel_);
  addSubview(detailTextLabel_);
  // Added last, the image view sits above both labels.
  addSubview(imageView_);

  // These are the class defaults; updateViewWithObject later replaces the fonts and line counts
  // with the object's values.
  textLabel_->setFont(cls.textFont());
  textLabel_->setMinimumScaleFactor(cls.textMinimumScaleFactor());
  textLabel_->setTextColor(resources.darkTextColor());
  textLabel_->setHighlightedTextColor(resources.highlightedTextColor());
  // The class keeps line counts as 64-bit values, and they are narrowed to int for the label.
  textLabel_->setNumberOfLines(static_cast<int>(cls.numberOfTextLines()));
  textLabel_->setLineBreakMode(cls.textLineBreakMode());

  detailTextLabel_->setFont(cls.detailTextFont());
  detailTextLabel_->setTextColor(resources.lightTextColor());
  detailTextLabel_->setHighlightedTextColor(resources.highlightedTextColor());
  detailTextLabel_->setNumberOfLines(static_cast<int>(cls.numberOfDetailTextLines()));
  detailTextLabel_->setLineBreakMode(cls.detailTextLineBreakMode());

  imageView_->setContentMode(platform::ui::ContentMode::Center);
  shouldLayoutForRTL_ = true;
}

namespace {

// In attributed mode, a missing text sets an empty attributed string and a plain string is wrapped
// without attributes; in plain mode, an attributed text is flattened to its string and a missing
// one clears the label.
void setLabelText(Label& label, const std::optional<ZANContentText>& text, bool attributed) {
  if (attributed) {
    if (!text) {
      label.setAttributedText(platform::ui::AttributedString());
    } else if (const auto* value = std::get_if<platform::ui::AttributedString>(&*text)) {
      label.setAttributedText(*value);
    } else {
      label.setAttributedText(platform::ui::AttributedString(std::get<std::string>(*text)));
    }
    return;
  }
  label.setText(text ? std::optional<std::string>(ZANContentTextString(*text)) : std::nullopt);
}

}  // namespace

void ZANTextContentView::updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) {
  ZANBaseContentView::updateViewWithObject(object);
  const auto& cls = textViewClass();
  const ZANContentViewObject* shown = object.get();

  // Each setting resolves through the class with the passed object, so a value the object sets
  // wins and a missing one falls back to the class default.
  textLabel_->setFont(cls.textFontFromObject(shown));
  textLabel_->setMinimumScaleFactor(cls.textMinimumScaleFactor());
  detailTextLabel_->setFont(cls.detailTextFontFromObject(shown));
  textLabel_->setNumberOfLines(static_cast<int>(cls.numberOfTextLinesFromObject(shown)));
  detailTextLabel_->setNumberOfLines(static_cast<int>(cls.numberOfDetailTextLinesFromObject(shown)));
  // A colour is applied only when the object gives one; otherwise the label keeps its current
  // colour, which prepareForReuse resets to the class colours.
  if (auto color = textColorFromObject(shown)) textLabel_->setTextColor(*color);
  if (auto color = detailTextColorFromObject(shown)) detailTextLabel_->setTextColor(*color);
  setLabelText(*textLabel_, cls.textFromObject(shown), cls.textLabelIsAttributed());
  setLabelText(*detailTextLabel_, cls.detailTextFromObject(shown), cls.detailTextLabelIsAttributed());
  imageView_->setImage(cls.imageFromObject(shown));
  // With no tint from the object, the earlier tint stays until prepareForReuse clears it.
  if (auto tint = imageTintColorFromObject(shown)) imageView_->setTintColor(tint);
  // This step reads the stored object through textObject() rather than the passed pointer.
  if (const auto* text = textObject()) setAccessibilityIdentifier(text->accessibilityIdentifier());
  shouldLayoutForRTL_ = cls.shouldLayoutForRTLSettingFromObject(shown);
  // This runs on every update, so an overlay that already exists is brought back in front of the
  // subviews.
  updateStyleWithEnabled(cls.enabledFromObject(shown));
  // Layout is deferred, so the new texts and insets are measured on the next layout pass.
  setNeedsLayout();
}

void ZANTextContentView::prepareForReuse() {
  ZANBaseContentView::prepareForReuse();
  const auto& resources = *ZANResources::sharedInstance();
  textLabel_->setTextColor(resources.darkTextColor());
  detailTextLabel_->setTextColor(resources.lightTextColor());
  imageView_->setImage(std::nullopt);
  imageView_->setTintColor(std::nullopt);
  textLabel_->setText(std::nullopt);
  detailTextLabel_->setText(std::nullopt);
  // Re-enabling removes any overlay and the not-enabled trait, so a reused row starts enabled.
  updateStyleWithEnabled(true);
}

void ZANTextContentView::setHighlighted(bool highlighted) {
  ZANBaseContentView::setHighlighted(highlighted);
  // The cell's highlight draws behind its content view, which holds this view (directly or inside
  // one more container).
  const auto inCollectionCell = [this] {
    auto ancestor = superview();
    // At most three ancestors are checked, and a cell counts only at the second or third level,
    // never as the direct superview.
    for (int level = 1; ancestor && level <= 3; ++level, ancestor = ancestor->superview())
      if (level >= 2 && dynamic_cast<platform::ui::CollectionViewCell*>(ancestor.get())) return true;
    return false;
  };
  // Only the change into highlight inside a cell acts; unhighlighting restores nothing.
  if (!highlighted || !inCollectionCell()) return;
  const auto& cls = textViewClass();
  for (platform::ui::View* view : {static_cast<platform::ui::View*>(textLabel_.get()),
                                   static_cast<platform::ui::View*>(detailTextLabel_.get()),
                                   static_cast<platform::ui::View*>(this)}) {
    const auto background = view->backgroundColor();
    // Each of the two labels and the view itself is checked, and a background the class accepts
    // keeps its colour at alpha 0.
    if (background && cls.shouldTweakBackgroundColor(*background)) view->setBackgroundColor(background->withAlpha(0));
  }
}

void ZANTextContentView::updateStyleWithEnabled(bool enabled) {
  setUserInteractionEnabled(enabled);
  // The base View traits are read, not this class's override, so the object's traits are never
  // folded into the stored value.
  const auto ownTraits = View::accessibilityTraits();
  if (enabled) {
    if (transparentOverlay_) transparentOverlay_->removeFromSuperview();
    transparentOverlay_.reset();
    // Clearing only the not-enabled bit leaves the other stored traits unchanged.
    setAccessibilityTraits(ownTraits & ~platform::ui::kAccessibilityTraitNotEnabled);
    return;
  }
  // An existing overlay is reused, so repeated calls to disable never stack overlays.
  if (transparentOverlay_) {
    bringSubviewToFront(*transparentOverlay_);
  } else {
    // The overlay takes the bounds at the moment it is made and is not resized here later.
    transparentOverlay_ = std::make_shared<platform::ui::View>(bounds());
    transparentOverlay_->setBackgroundColor(ZANResourcesContentViews::disabledOverlayBackgroundColor());
    addSubview(transparentOverlay_);
  }
  setAccessibilityTraits(ownTraits | platform::ui::kAccessibilityTraitNotEnabled);
}

platform::ui::Rect ZANTextContentView::boundsForText() const {
  const auto& cls = textViewClass();
  // For example, bounds 320 wide, padding 16 on each side and a 24-wide image with margin 10 give
  // a left inset of 34 and a text width of 320 - 32 - 34 = 254.
  return bounds().insetBy(cls.paddingFromObject(object().get())).insetBy(cls.textInsetsFromObject(object().get()));
}

namespace {

std::optional<ZANContentText> labelString(const Label& label, bool attributed) {
  // In attributed mode the label's attributed text is returned even when it is empty, so this mode
  // never yields nothing.
  if (attributed) return ZANContentText(label.attributedText());
  if (!label.text()) return std::nullopt;
  return ZANContentText(*label.text());
}

}  // namespace

std::optional<ZANContentText> ZANTextContentView::stringForTextLabel() const {
  return labelString(*textLabel_, textViewClass().textLabelIsAttributed());
}

std::optional<ZANContentText> ZANTextContentView::stringForDetailTextLabel() const {
  return labelString(*detailTextLabel_, textViewClass().detailTextLabelIsAttributed());
}

std::optional<Color> ZANTextContentView::textColorFromObject(const ZANContentViewObject* object) const {
  const auto* text = dynamic_cast<const ZANTextContentViewObject*>(object);
  // Each of these three resolvers returns nothing for a non-text or null object, and the caller
  // then keeps the view's current value.
  return text ? text->textColor() : std::nullopt;
}

std::optional<Color> ZANTextContentView::detailTextColorFromObject(const ZANContentViewObject* object) const {
  const auto* text = dynamic_cast<const ZANTextContentViewObject*>(object);
  return text ? text->detailTextColor() : std::nullopt;
}

std::optional<Color> ZANTextContentView::imageTintColorFromObject(const ZANContentViewObject* object) const {
  const auto* text = dynamic_cast<const ZANTextContentViewObject*>(object);
  return text ? text->imageTintColor() : std::nullopt;
}

// Both the kit-wide setting and the row's own permission must be true.
bool ZANTextContentView::zan_shouldRelayoutSubviewsForRTL() const { return ZANShouldLayoutForRTL() && shouldLayoutForRTL_; }

std::optional<std::string> ZANTextContentView::accessibilityLabel() const {
  const auto* text = textObject();
  // A label that the object sets wins, even when it is empty.
  if (text && text->accessibilityLabel()) return text->accessibilityLabel();
  const auto plain = [](const std::optional<ZANContentText>& value) {
    return value ? ZANContentTextString(*value) : std::string();
  };
  const std::string title = plain(stringForTextLabel());
  const std::string subtitle = plain(stringForDetailTextLabel());
  // Empty texts count as absent here, so title "Inbox" with an empty subtitle gives "Inbox", and
  // two empty texts give nothing.
  if (!title.empty() && !subtitle.empty()) return title + ", " + subtitle;
  if (!title.empty()) return title;
  if (!subtitle.empty()) return subtitle;
  return std::nullopt;
}

bool ZANTextContentView::isAccessibilityElement() const {
  const auto* text = textObject();
  // Without a text object the view is never an accessibility element.
  return text && text->isAccessibilityElement();
}

platform::ui::AccessibilityTraits ZANTextContentView::accessibilityTraits() const {
  const auto* text = textObject();
  // The traits are combined by bitwise OR, and with no text object nothing is added.
  return View::accessibilityTraits() | (text ? text->accessibilityTraits() : 0);
}

std::optional<std::string> ZANTextContentView::accessibilityValue() const {
  const auto* text = textObject();
  // The value, hint and language come only from a text object; otherwise each is nothing.
  return text ? text->accessibilityValue() : std::nullopt;
}

std::optional<std::string> ZANTextContentView::accessibilityHint() const {
  const auto* text = textObject();
  return text ? text->accessibilityHint() : std::nullopt;
}

std::optional<std::string> ZANTextContentView::accessibilityLanguage() const {
  const auto* text = textObject();
  return text ? text->accessibilityLanguage() : std::nullopt;
}
