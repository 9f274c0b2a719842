// Attributed labels with links: a label whose attributed text carries links over character
// ranges, drawn in the link colour, and that finds the link under a point so that a tap on it
// reaches the delegate with the link's URL. The label's own tap and long-press recognisers begin
// only on a link; touches elsewhere go on to the views below as usual.
//
// Main thread only. The delegate is held weakly. Ranges count UTF-16 code units, as the
// attributed string's do.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/text/label.h"

namespace platform::ui {

class AttributedLabel;

// A range location that marks "not found" (the largest signed 64-bit value).
inline constexpr std::size_t kTextRangeNotFound = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());

class AttributedLabelDelegate {
 public:
  virtual ~AttributedLabelDelegate() = default;
  // A tap on a link.
  virtual void attributedLabelDidSelectLink(AttributedLabel& label, const std::string& url);
  // Whether the label may offer its own actions for a link (a long press); yes by default.
  virtual bool attributedLabelShouldPresentActionSheet(AttributedLabel& label, const std::string& url, Point point);
};

class AttributedLabel : public Label {
 public:
  struct Link {
    std::string url;
    TextRange range;
    bool operator==(const Link&) const = default;
  };

  explicit AttributedLabel(Rect frame = {});

  std::weak_ptr<AttributedLabelDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<AttributedLabelDelegate> delegate) { delegate_ = std::move(delegate); }

  // The colour links are drawn in (the tint by default); links are underlined.
  Color linkColor() const { return linkColor_.value_or(tintColor()); }
  void setLinkColor(std::optional<Color> color);

  // Replaces the text; its own link attributes become links.
  void setLabelText(std::optional<std::string> text);
  void setLabelAttributedText(AttributedString text);

  // Marks `range` of the text as a link to `url`. A range at kTextRangeNotFound, empty or outside
  // the text adds nothing (false).
  bool addLink(const std::string& url, TextRange range);
  void removeAllLinks();
  const std::vector<Link>& links() const { return links_; }

  // The link under a point of the label's bounds, if any.
  std::optional<Link> linkAtPoint(Point point) const;
  // A tap at the point: the link under it goes to the delegate; false when there is none.
  bool handleTapAtPoint(Point point);
  // A long press at the point: true when there is a link and the delegate lets the label offer
  // its actions for it.
  bool handleLongPressAtPoint(Point point);

  bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;

 private:
  void restyle();

  std::weak_ptr<AttributedLabelDelegate> delegate_;
  std::optional<Color> linkColor_;
  AttributedString plain_;  // the text without the link styling
  std::vector<Link> links_;
  std::shared_ptr<GestureRecognizer> tap_, longPress_;
};

}  // namespace platform::ui
