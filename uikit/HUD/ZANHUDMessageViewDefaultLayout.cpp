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

double separatorHeight() { return platform::ui::Screen::main().scale() > 1 ? 0.5 : 1.0; }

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
  const auto metrics = hud_metrics::formatMetrics();
  for (const char* format : formats) {
    auto made = LayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views);
    PLATFORM_ASSERT(made.ok(), std::string("HUD layout format does not parse: ") + format);
    out.insert(out.end(), made.value().begin(), made.value().end());
  }
}

}  // namespace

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
  contentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  buttonView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  Constraints out;
  append(out,
         {"H:|-(==kBorderMargin)-[container]-(==kBorderMargin)-|", "V:|-(==kBorderMargin)-[container]-(==kBorderMargin)-|",
          "V:|-(==kTopMargin)-[content]", "H:|-(==kLeftMargin)-[content]"},
         views);
  if (buttons_.empty()) {
    append(out, {"V:[content]-(==kBottomMargin)-|", "H:[content]-(==kRightMargin)-|"}, views);
  } else if (!usesVerticalButtonLayout()) {
    append(out,
           {"H:[content]-(==kTitleButtonPadding)-[buttons]-(==kRightMargin)-|", "V:|[buttons]|",
            "V:[content]-(==kBottomMargin)-|"},
           views);
  } else {
    append(out, {"H:[content]-(==kRightMargin)-|", "V:[content]-(==kBottomMargin)-[buttons]|", "H:|[buttons]|"},
           views);
  }
  return out;
}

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
    append(out, {"V:[imageView(<=kMaximumImageSize)]"}, views);
    out.push_back(LayoutConstraint::make(imageView_, LayoutAttribute::CenterY, LayoutRelation::Equal, contentView_,
                                         LayoutAttribute::CenterY, 1, 0));
    append(out, {"H:|[imageView(<=kMaximumImageSize)]-(==kTitleImagePadding)-[label]"}, views);
  } else {
    append(out, {"H:|[label]"}, views);
  }
  return out;
}

ZANHUDMessageViewDefault::Constraints ZANHUDMessageViewDefault::horizontalButtonLayoutConstraints() const {
  Constraints out;
  std::shared_ptr<View> previous;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const auto& holder = buttons_[i];
    Views views{{"buttonContainer", holder},
                {"button", holder->viewWithTag(kButtonTagBase + static_cast<int>(i))}};
    append(out, {"V:|[buttonContainer]|", "V:|[button]|", "H:|[button]|"}, views);
    if (i == 0) append(out, {"H:|[buttonContainer]"}, views);
    if (i + 1 == buttons_.size()) append(out, {"H:[buttonContainer]|"}, views);
    if (previous) {
      views["previousButton"] = previous;
      append(out, {"H:[previousButton]-(==kButtonPadding)-[buttonContainer]"}, views);
    }
    previous = holder;
  }
  return out;
}

ZANHUDMessageViewDefault::Constraints ZANHUDMessageViewDefault::verticalButtonLayoutConstraints() const {
  Constraints out;
  std::shared_ptr<View> previous;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const auto& holder = buttons_[i];
    Views views{{"buttonContainer", holder},
                {"button", holder->viewWithTag(kButtonTagBase + static_cast<int>(i))},
                {"separator", holder->viewWithTag(kSeparatorTag)}};
    append(out,
           {"V:|[separator(==kSeparatorHeight)][button(==kButtonHeightVerticalLayout)]|", "H:|[separator]|",
            "H:|[button]|", "H:|[buttonContainer]|"},
           views);
    if (i == 0) append(out, {"V:|[buttonContainer]"}, views);
    if (i + 1 == buttons_.size()) append(out, {"V:[buttonContainer]|"}, views);
    if (previous) {
      views["previousButton"] = previous;
      append(out, {"V:[previousButton][buttonContainer]"}, views);
    }
    previous = holder;
  }
  return out;
}
