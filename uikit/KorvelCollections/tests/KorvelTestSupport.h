// What the collection kit's tests share: content-view objects that tell or withhold their element
// kind, and a batch target that records the calls of a batch in order.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "uikit/ContentViews/ZANTextContentView.h"
#include "uikit/ContentViews/ZANTextContentViewObject.h"
#include "uikit/Core/tests/KitTestSupport.h"
#include "uikit/KorvelCollections/KRVBatchUpdateTarget.h"

namespace korvel_test {

// A text row object with a chosen element kind, or none at all.
class Row : public ZANContentViewObject {
 public:
  explicit Row(std::optional<ZANContentViewElementKind> kind = std::nullopt) : kind_(kind) {}
  const ZANContentViewClass& contentViewClass() const override { return ZANTextContentView::viewClass(); }
  std::optional<ZANContentViewElementKind> elementKind() const override { return kind_; }

 private:
  std::optional<ZANContentViewElementKind> kind_;
};

inline std::shared_ptr<ZANContentViewObject> item() { return std::make_shared<Row>(kZANContentViewElementKindItem); }
inline std::shared_ptr<ZANContentViewObject> footer() { return std::make_shared<Row>(kZANContentViewElementKindFooter); }
inline std::shared_ptr<ZANContentViewObject> header() { return std::make_shared<Row>(kZANContentViewElementKindHeader); }

// Appended piece by piece: GCC 12 warns falsely on "(" + std::to_string(...) at -O3.
inline std::string describe(const std::vector<platform::ui::IndexPath>& paths) {
  std::string text;
  for (const auto& path : paths) {
    text += '(';
    text += std::to_string(path.section);
    text += ',';
    text += std::to_string(path.item());
    text += ')';
  }
  return text;
}

inline std::string describe(const std::set<int>& sections) {
  std::string text;
  for (int section : sections) {
    text += '[';
    text += std::to_string(section);
    text += ']';
  }
  return text;
}

// Records each call of a batch as "<call> <arguments>", leaving out calls without arguments.
class RecordingTarget : public KRVBatchUpdateTarget {
 public:
  void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) override {
    updates();
    pendingCompletion = std::move(completion);
  }
  void finish(bool finished = true) {
    auto completion = std::move(pendingCompletion);
    pendingCompletion = nullptr;
    if (completion) completion(finished);
  }
  void reloadSections(const std::set<int>& s) override { note("reloadSections", describe(s)); }
  void deleteSections(const std::set<int>& s) override { note("deleteSections", describe(s)); }
  void insertSections(const std::set<int>& s) override { note("insertSections", describe(s)); }
  void reloadItemsAtIndexPaths(const std::vector<IndexPath>& p) override { note("reloadItems", describe(p)); }
  void deleteItemsAtIndexPaths(const std::vector<IndexPath>& p) override { note("deleteItems", describe(p)); }
  void insertItemsAtIndexPaths(const std::vector<IndexPath>& p) override { note("insertItems", describe(p)); }

  std::vector<std::string> calls;
  std::vector<std::string> order;  // every call, also the empty ones
  std::function<void(bool)> pendingCompletion;

 private:
  void note(const std::string& call, const std::string& arguments) {
    order.push_back(call);
    if (!arguments.empty()) calls.push_back(call + " " + arguments);
  }
};

}  // namespace korvel_test
