// Collections and result arrays. A collection is a response with an items array: its items are the
// value of the property named by collectionItemsKey ("items"), read through that property's
// accessor, so a subclass declares the property as an array and names its element class in its
// array map. A result array is a response whose top level is a JSON array. Threads: as JRCRObject.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "rest_client/objects/JRCRObject.h"

class JRCRCollectionObject : public JRCRObject {
  JRCR_CLASS(JRCRCollectionObject)

 public:
  // The name of the items property; subclasses may name another.
  virtual std::string collectionItemsKey() const { return "items"; }
  // The items, or nullptr when the collection has none (or the property holds something else).
  std::shared_ptr<JRCRArray> collectionItems() const;
  // The item at `index`. Without items raises NSRangeException "index %tu beyond bounds (%@
  // property "%@" is nil)"; past the end raises NSRangeException too.
  JRCRAPIValue objectAtIndexedSubscript(std::size_t index) const;
  JRCRAPIValue operator[](std::size_t index) const { return objectAtIndexedSubscript(index); }

  // Enumeration over the items (nothing when there are none). The array is held while enumerating.
  class Items {
   public:
    explicit Items(std::shared_ptr<JRCRArray> items) : items_(std::move(items)) {}
    JRCRArray::const_iterator begin() const { return items_ ? items_->cbegin() : JRCRArray::const_iterator(); }
    JRCRArray::const_iterator end() const { return items_ ? items_->cend() : JRCRArray::const_iterator(); }

   private:
    std::shared_ptr<JRCRArray> items_;
  };
  Items enumerate() const { return Items(collectionItems()); }
};

class JRCRResultArray : public JRCRCollectionObject {
  JRCR_CLASS(JRCRResultArray)

 public:
  // The elements of the JSON array converted as values of `itemClass` (objects of it for
  // dictionaries); a JSON of another kind is handed back as it is; nothing without JSON. Cached
  // under "result_array_items": later calls answer the first result.
  JRCRAPIValue itemsWithItemClass(const JRCRClass* itemClass) const;
};

// The items of an object whose JSON is an array (a result array of either client), as
// JRCRResultArray::itemsWithItemClass describes.
JRCRAPIValue JRCRResultArrayItems(const JRCRObject& owner, const JRCRClass* itemClass);

// The result of a media download: the bytes and their content type.
class JRCRDataObject : public JRCRObject {
  JRCR_CLASS(JRCRDataObject)

 public:
  std::shared_ptr<const platform::Bytes> data() const;
  void setData(std::shared_ptr<const platform::Bytes> data);
  std::optional<std::string> contentType() const;
  void setContentType(std::optional<std::string> contentType);

  // Also copies the data reference and the content type.
  std::shared_ptr<JRCRObject> copy() const override;
  // "<class> 0x...: <n> bytes, contentType:<type> {<JSONDescription>}"
  std::string description() const override;

 private:
  mutable std::mutex mutex_;  // data and contentType are read and written atomically
  std::shared_ptr<const platform::Bytes> data_;
  std::optional<std::string> contentType_;
};
