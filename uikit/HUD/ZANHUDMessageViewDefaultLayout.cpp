// The default message view's constraints, written in the visual format language with the metrics
// of ZANHUDMetrics.h; made once, in the first constraint pass.
#include <initializer_list>
#include <string>

#include "platform/base/assert.h"
#include "platform/ui/window/screen.h"
#include "uikit/HUD/ZANHUDMessageViewDefault.h"
#include "uikit/HUD/internal/ZANHUDMetrics.h"

using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutRelation;
using platform::ui::View;

namespace hud_metrics {

// On a screen whose scale is above 1 the separator is half a point thick, e.g. one device pixel at
// scale 2; at scale 1 it stays one full point.
double separatorHeight() { return platform::ui::Screen::main().scale() > 1 ? 0.5 : 1.0; }

// The metric names the visual formats may use; the map is built afresh on each call, so the
// separator height follows the main screen's scale at the moment the constraints are made.
std::map<std::string, double> formatMetrics() {
  return {{"kBorderMargin", kBorderMargin},
          {"kTopMargin", kTopMargin},
          {"kBottomMargin", kBottomMargin},
          {"kLeftMargin", kLeftMargin},
          {"kRightMargin", kRightMargin},
          {"kTitleImagePadding", kTitleImagePadding},
          {"kTitleButtonPadding", kTitleButtonPadding},
          {"kButtonPadding", kButtonPadding},
          {"kMaximumImageSize", kMaximumImageSize},
          {"kButtonHeightVerticalLayout", kButtonHeightVerticalLayout},
          {"kSeparatorHeight", separatorHeight()}};
}

}  // namespace hud_metrics

namespace {

using Views = std::map<std::string, std::shared_ptr<View>>;
using Constraints = std::vector<std::shared_ptr<LayoutConstraint>>;

// Appends the constraints of each format. The formats are the view's own, so one that does not
// parse is a programming error.
void append(Constraints& out, std::initializer_list<const char*> formats, const Views& views) {
  // One metrics map serves every format of this call; the formats are parsed with no layout
  // options.
  const auto metrics = hud_metrics::formatMetrics();
  for (const char* format : formats) {
    auto made = LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views);
    // A format that does not parse, or that names a view missing from `views`, stops here.
    PLATFORM_ASSERT(made.ok(), std::string("HUD layout format does not parse: ") + format);
    out.insert(out.end(), made.value().begin(), made.value().end());
  }
}

}  // namespace

// Runs the base pass each time, but builds and adds the view's own constraints only in the first
// pass and keeps them in viewConstraints_. The button layout is read at that moment, so a
// subclass's answer to usesVerticalButtonLayout must not change afterwards.
void ZANHUDMessageViewDefault::updateConstraints() {
  ZANHUDMessageView::updateConstraints();
  if (viewConstraints_) return;
  Constraints all = containerViewConstraints();
  Constraints content = contentViewConstraints();
  all.insert(all.end(), content.begin(), content.end());
  Constraints buttonConstraints =
      usesVerticalButtonLayout() ? verticalButtonLayoutConstraints() : horizontalButtonLayoutConstraints();
  all.insert(all.end(), buttonConstraints.begin(), buttonConstraints.end());
  addConstraints(all);
  viewConstraints_ = std::move(all);
}

ZANHUDMessageViewDefault::Constraints ZANHUDMessageViewDefault::containerViewConstraints() const {
  const Views views{{"container", containerView_}, {"content", contentView_}, {"buttons", buttonView_}};
  // Only these constraints place the content and button views, so their autoresizing masks must
  // not add competing ones.
  contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  buttonView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  Constraints out;
  append(out,
         {"H:|-(==kBorderMargin)-[container]-(==kBorderMargin)-|", "V:|-(==kBorderMargin)-[container]-(==kBorderMargin)-|",
          "V:|-(==kTopMargin)-[content]", "H:|-(==kLeftMargin)-[content]"},
         views);
  // With no actions, the content fills the inner box up to the right and bottom margins.
  if (buttons_.empty()) {
    append(out, {"V:[content]-(==kBottomMargin)-|", "H:[content]-(==kRightMargin)-|"}, views);
  } else if (!usesVerticalButtonLayout()) {
    // Side by side: the button column sits right of the content and spans the container's full
    // height with no margins.
    append(out,
           {"H:[content]-(==kTitleButtonPadding)-[buttons]-(==kRightMargin)-|", "V:|[buttons]|",
            "V:[content]-(==kBottomMargin)-|"},
           views);
  } else {
    // Stacked: the content spans the width, and the buttons sit below it at full width, flush with
    // the container's bottom.
    append(out, {"H:[content]-(==kRightMargin)-|", "V:[content]-(==kBottomMargin)-[buttons]|", "H:|[buttons]|"},
           views);
  }
  return out;
}

// The label fills the content view's height and is flush with its right edge; its left edge
// depends on whether there is an image.
ZANHUDMessageViewDefault::Constraints ZANHUDMessageViewDefault::contentViewConstraints() const {
  label_->setTranslatesAutoresizingMaskIntoConstraints(false);
  Views views{{"label", label_}};
  Constraints out;
  append(out, {"V:|[label]|", "H:[label]|"}, views);
  if (imageView_) {
    // A subclass's image view sits in the content view, left of the text, centred vertically.
    if (imageView_->superview() != contentView_) contentView_->addSubview(imageView_);
    imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    views["imageView"] = imageView_;
    // The image is at most kMaximumImageSize tall and, through the horizontal format, at most that
    // wide, and it is centred on the content view's vertical middle.
    append(out, {"V:[imageView(<=kMaximumImageSize)]"}, views);
    out.push_back(LayoutConstraint::make(imageView_, LayoutAttribute::CenterY, LayoutRelation::Equal, contentView_,
                                         LayoutAttribute::CenterY, 1, 0));
    append(out, {"H:|[imageView(<=kMaximumImageSize)]-(==kTitleImagePadding)-[label]"}, views);
  } else {
    append(out, {"H:|[label]"}, views);
  }
  return out;
}

namespace {

// The formats of one way of placing the button holders: those of every holder, the first's, the
// last's, and those that tie each holder to the one before it.
struct HolderFormats {
  std::initializer_list<const char*> each;
  const char* first;
  const char* last;
  const char* afterPrevious;
};

// Holder i's button is found by tag kButtonTagBase + i, e.g. the third holder's button carries tag
// 20002. A separator is added to the views only when the holder has one, so formats that name
// `separator` need one in every holder.
Constraints holderConstraints(const std::vector<std::shared_ptr<View>>& holders, const HolderFormats& formats) {
  Constraints out;
  std::shared_ptr<View> previous;
  for (std::size_t i = 0; i < holders.size(); ++i) {
    const auto& holder = holders[i];
    Views views{{"buttonContainer", holder},
                {"button", holder->viewWithTag(ZANHUDMessageViewDefault::kButtonTagBase + static_cast<int>(i))}};
    if (auto separator = holder->viewWithTag(ZANHUDMessageViewDefault::kSeparatorTag)) views["separator"] = separator;
    append(out, formats.each, views);
    // A single holder gets both the first and the last format, which pins it to both ends.
    if (i == 0) append(out, {formats.first}, views);
    if (i + 1 == holders.size()) append(out, {formats.last}, views);
    // From the second holder on, each one is tied to the holder before it.
    if (previous) {
      views["previousButton"] = previous;
      append(out, {formats.afterPrevious}, views);
    }
    previous = holder;
  }
  return out;
}

}  // namespace

// In a row: each holder spans the full height, its button fills it, the first is flush left, the
// last flush right, with kButtonPadding between neighbours.
ZANHUDMessageViewDefault::Constraints ZANHUDMessageViewDefault::horizontalButtonLayoutConstraints() const {
  return holderConstraints(buttons_, {{"V:|[buttonContainer]|", "V:|[button]|", "H:|[button]|"},
                                      "H:|[buttonContainer]",
                                      "H:[buttonContainer]|",
                                      "H:[previousButton]-(==kButtonPadding)-[buttonContainer]"});
}

ZANHUDMessageViewDefault::Constraints ZANHUDMessageViewDefault::verticalButtonLayoutConstraints() const {
  // Stacked: each holder is a thin separator over a fixed-height button at full width; holders
  // follow one another top to bottom with no gap, so every holder must contain a separator.
  return holderConstraints(buttons_, {{"V:|[separator(==kSeparatorHeight)][button(==kButtonHeightVerticalLayout)]|",
                                       "H:|[separator]|", "H:|[button]|", "H:|[buttonContainer]|"},
                                      "V:|[buttonContainer]",
                                      "V:[buttonContainer]|",
                                      "V:[previousButton][buttonContainer]"});
}
