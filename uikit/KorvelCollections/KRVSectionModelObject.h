// One section of a collection model: an optional header object, the ordered item objects and an
// optional footer object. A section is empty when it has none of the three.
//
// Main thread only. Sections are changed through their model, which keeps, beside the items, where
// each item stood when the running batch began (so that the batch hands the collection view the
// paths it expects).
#pragma once

#include <memory>
#include <vector>

#include "uikit/ContentViews/ZANContentView.h"

class KRVSectionModelObject {
 public:
  using Items = std::vector<std::shared_ptr<ZANContentViewObject>>;

  const Items& itemObjects() const { return items_; }
  const std::shared_ptr<ZANContentViewObject>& headerObject() const { return header_; }
  void setHeaderObject(std::shared_ptr<ZANContentViewObject> header) { header_ = std::move(header); }
  const std::shared_ptr<ZANContentViewObject>& footerObject() const { return footer_; }
  void setFooterObject(std::shared_ptr<ZANContentViewObject> footer) { footer_ = std::move(footer); }

  bool isEmpty() const { return items_.empty() && !header_ && !footer_; }

 private:
  friend class KRVCollectionViewModel;
  static constexpr int kNew = -1;  // came in during the running batch

  void insertItem(std::size_t index, std::shared_ptr<ZANContentViewObject> item);
  void eraseItem(std::size_t index);

  Items items_;
  std::shared_ptr<ZANContentViewObject> header_;
  std::shared_ptr<ZANContentViewObject> footer_;
  // Per item: its index when the batch began (kNew for one added since) and whether it was
  // replaced; and the same for the section itself.
  std::vector<int> itemOrigins_;
  std::vector<bool> itemReloaded_;
  int origin_ = kNew;
  bool reloaded_ = false;
};
