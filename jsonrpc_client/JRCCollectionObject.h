// Collections of the JSON-RPC client: an object whose "items" property (declared by the subclass as
// an array, with its element class in the array map) holds its items, with index access that never
// raises and a lookup of items by their "identifier"; and the result array, a response whose top
// level is a JSON array. Threads: as JRCObject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "jsonrpc_client/JRCObject.h"
#include "rest_client/objects/JRCRCollectionObject.h"

class JRCCollectionObject : public JRCObject {
  JRC_CLASS(JRCCollectionObject)

 public:
  // The items, or nullptr when there are none.
  virtual std::shared_ptr<JRCRArray> items() const;
  void setItems(std::shared_ptr<JRCRArray> items);

  // The item at `index`; nothing when the index is not below the item count.
  JRCRAPIValue itemAtIndex(std::size_t index) const;
  // Nothing for a negative index, else itemAtIndex.
  JRCRAPIValue objectAtIndexedSubscript(std::int64_t index) const;
  JRCRAPIValue operator[](std::int64_t index) const { return objectAtIndexedSubscript(index); }

  // The first item whose "identifier" equals `identifier`. The map from identifiers to items is
  // built at the first lookup and kept: later changes of the items are seen after
  // resetIdentifierMap.
  JRCRAPIValue itemForIdentifier(const JRCRAPIValue& identifier) const;
  void resetIdentifierMap() { identifierMap_.reset(); }

  JRCRCollectionObject::Items enumerate() const { return JRCRCollectionObject::Items(items()); }

 private:
  mutable std::shared_ptr<const std::vector<std::pair<JRCRAPIValue, JRCRAPIValue>>> identifierMap_;
};

class JRCResultArray : public JRCCollectionObject {
  JRC_CLASS(JRCResultArray)

 public:
  // The JSON array's elements as values of `itemClass`; cached after the first call.
  JRCRAPIValue itemsWithItemClass(const JRCRClass* itemClass) const { return JRCRResultArrayItems(*this, itemClass); }
  std::shared_ptr<JRCRArray> items() const override;
};
