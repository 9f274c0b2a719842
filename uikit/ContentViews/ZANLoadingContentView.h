// The loading row: the kit's activity indicator, spinning and centred in the row, 88 points high
// with the default padding. Hiding the row stops the spinner and showing it starts it again; each
// update starts it too. The row is neither selected nor highlighted.
//
// Main thread only. Made by its class object's makeView() or make(); the view owns its indicator.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "uikit/ActivityIndicator/KRVActivityIndicator.h"
#include "uikit/ContentViews/ZANBaseContentView.h"

// The accessibility identifier of every loading row, for UI automation.
inline constexpr const char* kZANLoadingContentViewAutomationIdentifier = "ZANLoadingContentViewAutomationIdentifier";

class ZANLoadingContentViewObject : public ZANBaseContentViewObject {
 public:
  static std::shared_ptr<ZANLoadingContentViewObject> loadingContentViewObject() {
    return std::make_shared<ZANLoadingContentViewObject>();
  }

  // The loading view.
  const ZANContentViewClass& contentViewClass() const override;

  // Room above and below the indicator: 32 points each.
  const platform::ui::EdgeInsets& padding() const { return padding_; }
  void setPadding(platform::ui::EdgeInsets padding) { padding_ = padding; }
  // Given to the view at each update (nothing clears the view's).
  const std::optional<std::string>& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::optional<std::string> identifier) {
    accessibilityIdentifier_ = std::move(identifier);
  }

 private:
  platform::ui::EdgeInsets padding_{32, 0, 32, 0};
  std::optional<std::string> accessibilityIdentifier_;
};

class ZANLoadingContentViewClass : public ZANContentViewClass {
 public:
  // The padding's top and bottom and the indicator's height; the width plays no part.
  std::optional<double> heightForObject(const ZANContentViewObject& object, double width) const override;
};

class ZANLoadingContentView : public ZANBaseContentView {
 public:
  static const ZANLoadingContentViewClass& viewClass();
  static std::shared_ptr<ZANLoadingContentView> make(platform::ui::Rect frame);

  explicit ZANLoadingContentView(platform::ui::Rect frame) : ZANBaseContentView(frame) {}
  const ZANContentViewClass& contentViewClass() const override { return viewClass(); }

  const std::shared_ptr<KRVActivityIndicator>& activityIndicator() const { return activityIndicator_; }

  // The automation identifier, an accessibility element, the indicator sized and started.
  void initWithFrame() override;
  // Stops a spinning indicator when hidden, starts a stopped one when shown.
  void setHidden(bool hidden) override;
  void layoutSubviews() override;
  // Takes a loading object's identifier, then starts the indicator.
  void updateViewWithObject(const std::shared_ptr<ZANContentViewObject>& object) override;
  // Keeps everything: the row has nothing to forget.
  void prepareForReuse() override {}
  bool isSelected() const override { return false; }
  void setSelected(bool) override {}
  bool isHighlighted() const override { return false; }
  void setHighlighted(bool) override {}

 private:
  std::shared_ptr<KRVActivityIndicator> activityIndicator_;
};
