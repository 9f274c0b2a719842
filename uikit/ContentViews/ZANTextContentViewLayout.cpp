// The text content view's layout: the labels measured at the text bounds' width (shrinking a title
// that may shrink), stacked and aligned as the object says, the image at the leading edge of the
// content, mirrored for right-to-left layout when allowed; inside the running animation when the
// view is being resized in one.
#include <cmath>

#include "platform/ui/animation/layer_animations.h"
#include "platform/ui/animation/view_animation.h"
#include "uikit/ContentViews/ZANTextContentView.h"

using platform::ui::Rect;

double ZANTextContentView::measureLabel(platform::ui::Label& label, const std::optional<ZANContentText>& text,
                                        platform::ui::LineBreakMode mode, double minimumFontSize, double width) {
  double actualFontSize = 0;
  const double height = ZANTextContentViewClass::heightOfString(text, label.font(), label.numberOfLines(), mode,
                                                                minimumFontSize, &actualFontSize, width);
  if (actualFontSize > 0) label.setFont(label.font().withSize(actualFontSize));
  return height;
}

void ZANTextContentView::layoutSubviews() {
  ZANBaseContentView::layoutSubviews();
  const auto& cls = textViewClass();
  const Rect text = boundsForText();
  const double title = measureLabel(*textLabel_, stringForTextLabel(), cls.textLineBreakMode(),
                                    cls.minimumTextFontSize(), text.width());
  // The subtitle does not shrink here, whatever the class's minimum subtitle size.
  const double detail =
      measureLabel(*detailTextLabel_, stringForDetailTextLabel(), cls.detailTextLineBreakMode(), 0, text.width());
  const double gap = title > 0 && detail > 0 ? cls.verticalDistanceBetweenLabelsFromObject(object().get()) : 0;

  const auto place = [&] { placeSubviews(text, title, detail, gap); };
  // A resize inside a view animation animates the view's bounds; the subviews follow with it.
  const auto* animations = platform::ui::LayerAnimations::existing(*layer());
  const auto resize = animations ? animations->animationForKey("bounds") : nullptr;
  if (resize) {
    platform::ui::ViewAnimation::animate(resize->duration(), place);
  } else {
    place();
  }
}

void ZANTextContentView::placeSubviews(const Rect& text, double titleHeight, double detailHeight, double gap) {
  const auto& cls = textViewClass();
  const Rect bounds = this->bounds();
  const Rect content = bounds.insetBy(cls.paddingFromObject(object().get()));
  const double total = titleHeight + detailHeight + gap;
  const platform::ui::Size imageSize = imageView_->image() ? imageView_->image()->size() : platform::ui::Size{};

  double textTop = 0;
  double imageTop = 0;
  switch (cls.contentVerticalAlignmentFromObject(object().get())) {
    case kZANContentVerticalAlignmentTop:
      textTop = text.minY();
      imageTop = content.minY();
      break;
    case kZANContentVerticalAlignmentBottom:
      textTop = text.maxY() - total;
      imageTop = content.maxY() - imageSize.height;
      break;
    default:
      textTop = text.minY() + std::ceil((text.height() - total) / 2);
      imageTop = content.minY() + std::floor((content.height() - imageSize.height) / 2);
      break;
  }
  textLabel_->setFrame({text.minX(), textTop, text.width(), titleHeight});
  detailTextLabel_->setFrame({text.minX(), textTop + titleHeight + gap, text.width(), detailHeight});
  imageView_->setFrame({content.minX(), imageTop, imageSize.width, imageSize.height});
  if (transparentOverlay_) transparentOverlay_->setFrame(bounds);
  const auto mode = zan_shouldRelayoutSubviewsForRTL() ? platform::ui::ContentMode::Right : platform::ui::ContentMode::Left;
  textLabel_->setContentMode(mode);
  detailTextLabel_->setContentMode(mode);
  // Each class in a chain mirrors once, for its own exact class.
  if (typeid(*this) == typeid(ZANTextContentView)) zan_relayoutSubviewsForRTL(*this);
}
