// One configuration row of a compose sheet: a title, a value shown beside it (or a spinner while the
// value is pending) and what a tap on the row does. The sheet shows its items under the text and
// redraws a row whenever one of its fields changes.
//
// Main thread only. Items are shared (std::shared_ptr) between the sheet subclass that makes them
// and the sheet that shows them; the tap handler is copied and should hold its owner weakly.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

class ComposeSheetConfigurationItem {
 public:
  using TapHandler = std::function<void()>;

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title);
  const std::optional<std::string>& value() const { return value_; }
  void setValue(std::optional<std::string> value);
  // While pending the row shows a spinner instead of the value.
  bool valuePending() const { return valuePending_; }
  void setValuePending(bool pending);
  const TapHandler& tapHandler() const { return tapHandler_; }
  void setTapHandler(TapHandler handler) { tapHandler_ = std::move(handler); }

  // Set by the sheet that shows the item: told after every change of a shown field.
  void setChangeObserver(std::function<void()> observer) { changeObserver_ = std::move(observer); }

 private:
  void changed() const {
    if (changeObserver_) changeObserver_();
  }

  std::optional<std::string> title_;
  std::optional<std::string> value_;
  bool valuePending_ = false;
  TapHandler tapHandler_;
  std::function<void()> changeObserver_;
};

}  // namespace platform
