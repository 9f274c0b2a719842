// Small observable classes and a recording observer for the observing tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/observe/observable_object.h"

namespace platform::ui::testing {

// A node with a name, a count, a child node, and a "manual" property that announces by hand.
class Node : public ObservableObject {
 public:
  // Name, count and child declare setters that call the public setters, so setting them by key
  // announces like a direct call; manual declares only a getter.
  Node() {
    // A value that is not a string sets the name to the empty string.
    declareProperty("name", [this] { return PropertyValue(name_); },
                    [this](const PropertyValue& v) { auto* s = v.json().string(); setName(s ? *s : ""); });
    // A value without an integer sets the count to 0.
    declareProperty("count", [this] { return PropertyValue(count_); },
                    [this](const PropertyValue& v) { setCount(v.json().int64().value_or(0)); });
    declareProperty("child", [this] { return PropertyValue(child_); },
                    [this](const PropertyValue& v) { setChild(v.objectAs<Node>()); });
    declareProperty("manual", [this] { return PropertyValue(manual_); });
  }
  // The name is stored directly, without changeProperty, so creating a node announces nothing.
  static std::shared_ptr<Node> make(std::string name) {
    auto node = std::make_shared<Node>();
    node->name_ = std::move(name);
    return node;
  }

  void setName(std::string name) { changeProperty("name", [&] { name_ = std::move(name); }); }
  void setCount(std::int64_t count) { changeProperty("count", [&] { count_ = count; }); }
  void setChild(std::shared_ptr<Node> child) { changeProperty("child", [&] { child_ = std::move(child); }); }
  // Announces only when the value really changes.
  void setManual(std::int64_t value) {
    // Equal values return before willChangeValueForKey, so no notification is sent.
    if (value == manual_) return;
    willChangeValueForKey("manual");
    manual_ = value;
    didChangeValueForKey("manual");
  }
  // Returning false only for "manual" leaves setManual's own will/did pair to announce it.
  bool automaticallyNotifiesObserversForKey(std::string_view key) const override { return key != "manual"; }

  const std::shared_ptr<Node>& child() const { return child_; }

 private:
  std::string name_;
  std::int64_t count_ = 0;
  std::int64_t manual_ = 0;
  std::shared_ptr<Node> child_;
};

struct Seen {
  std::string keyPath;
  KeyValueChange change;
  const void* context;
};

class Recorder : public KeyValueObserver {
 public:
  void observeValue(const std::string& keyPath, ObservableObject&, const KeyValueChange& change,
                    const void* context) override {
    // The call is recorded before onCall runs, so a hook that changes the node finds this
    // notification already in seen.
    seen.push_back({keyPath, change, context});
    if (onCall) onCall();
  }
  std::vector<Seen> seen;
  std::function<void()> onCall;
};

// Shows an option that was not requested as "<absent>", a broken key path as "<null>", and a value
// that is not a string as "<other>".
inline std::string text(const std::optional<PropertyValue>& value) {
  if (!value) return "<absent>";
  if (value->isNull()) return "<null>";
  auto* s = value->json().string();
  return s ? *s : "<other>";
}

}  // namespace platform::ui::testing
