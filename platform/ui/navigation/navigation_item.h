// Navigation items: what a navigation bar shows for one controller: the title or a title view, a
// prompt above it, the back item the next controller's bar shows to return here, and the left and
// right bar button items (the left ones replacing the back button unless they supplement it).
//
// Main thread only. Items are held by std::shared_ptr; an item holds its bar button items and title
// view strongly.
//
// Observable (key-value observing), each setter announcing its own key once per change, animated or
// not: "title", "titleView", "prompt", "backBarButtonItem", "leftBarButtonItems", "leftBarButtonItem",
// "rightBarButtonItems", "rightBarButtonItem", "hidesBackButton", "leftItemsSupplementBackButton",
// "accessibilityLabel".
// Lists read as std::vector<std::shared_ptr<BarButtonItem>>, views as std::shared_ptr<View>.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/observe/observable_object.h"

namespace platform::ui {

class View;
class BarButtonItem;

using BarButtonItems = std::vector<std::shared_ptr<BarButtonItem>>;

class NavigationItem : public ObservableObject {
 public:
  explicit NavigationItem(std::optional<std::string> title = std::nullopt);

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title);
  // Shown in place of the title when set.
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view);
  const std::optional<std::string>& prompt() const { return prompt_; }
  void setPrompt(std::optional<std::string> prompt);
  // The item the bar shows as back button when this item is the one below the top; when unset, a
  // back button titled with this item's title (or "Back").
  const std::shared_ptr<BarButtonItem>& backBarButtonItem() const { return backItem_; }
  void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);

  const BarButtonItems& leftBarButtonItems() const { return left_; }
  std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  void setLeftBarButtonItems(BarButtonItems items, bool animated = false);
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
  const BarButtonItems& rightBarButtonItems() const { return right_; }
  std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setRightBarButtonItems(BarButtonItems items, bool animated = false);
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);

  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides, bool animated = false);
  bool leftItemsSupplementBackButton() const { return leftItemsSupplementBackButton_; }
  void setLeftItemsSupplementBackButton(bool supplements);

  // What assistive technologies read for the title, when it should differ from the title's text.
  const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::optional<std::string> label);

 private:
  void setItems(BarButtonItems& slot, BarButtonItems items, const char* key);

  std::optional<std::string> title_;
  std::shared_ptr<View> titleView_;
  std::optional<std::string> prompt_;
  std::shared_ptr<BarButtonItem> backItem_;
  BarButtonItems left_;
  BarButtonItems right_;
  bool hidesBackButton_ = false;
  bool leftItemsSupplementBackButton_ = false;
  std::optional<std::string> accessibilityLabel_;
};

}  // namespace platform::ui
