/*
 * Filters an array of API values by comparing each element's value at a key path with a given
 * value. Both public searches share one match test: one collects every hit in order, and the other
 * stops at the first.
 */
#include "rest_client/JRCRUtilitiesSearch.h"

#include "rest_client/objects/JRCRObject.h"

namespace {

bool matches(const JRCRAPIValue& element, const JRCRAPIValue& value, std::string_view keyPath) {
  const auto* object = element.object();
  // A non-object element yields nothing at the path, so it matches only when `value` is itself
  // nothing.
  const JRCRAPIValue found = object ? (*object)->valueForKeyPath(keyPath) : JRCRAPIValue();
  return found == value;
}

}  // namespace

std::shared_ptr<JRCRArray> JRCRUtilities::objectsFromArray(const JRCRArray& array, const JRCRAPIValue& value,
                                                           std::string_view keyPath) {
  auto result = std::make_shared<JRCRArray>();
  for (const auto& element : array) {
    if (matches(element, value, keyPath)) result->push_back(element);
  }
  return result;
}

JRCRAPIValue JRCRUtilities::firstObjectFromArray(const JRCRArray& array, const JRCRAPIValue& value,
                                                 std::string_view keyPath) {
  for (const auto& element : array) {
    if (matches(element, value, keyPath)) return element;
  }
  return {};
}
