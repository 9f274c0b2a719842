/*
 * Builds API values from reference-held objects, date-times and arrays, and compares two values
 * kind by kind.
 */
#include "rest_client/objects/JRCRAPIValue.h"

#include "rest_client/JRCRDateTime.h"
#include "rest_client/objects/JRCRObject.h"

JRCRAPIValue::JRCRAPIValue(std::shared_ptr<JRCRObject> object) {
  // A null pointer leaves the variant at monostate, so the value reads as nothing and isNone
  // answers true.
  if (object) value_ = std::move(object);
}

JRCRAPIValue::JRCRAPIValue(std::shared_ptr<JRCRDateTime> dateTime) {
  if (dateTime) value_ = std::move(dateTime);
}

JRCRAPIValue::JRCRAPIValue(std::shared_ptr<JRCRArray> array) {
  if (array) value_ = std::move(array);
}

bool JRCRAPIValue::isNull() const {
  const auto* value = json();
  return value && value->isNull();
}

const std::string* JRCRAPIValue::string() const {
  const auto* value = json();
  return value ? value->string() : nullptr;
}

bool operator==(const JRCRAPIValue& a, const JRCRAPIValue& b) {
  // After this check both sides hold the same alternative, so each accessor called on `b` below
  // returns non-null.
  if (a.value_.index() != b.value_.index()) return false;
  if (const auto* json = a.json()) return *json == *b.json();
  if (const auto* object = a.object()) return (*object)->isEqual(b.object()->get());
  if (const auto* dateTime = a.dateTime()) return (*dateTime)->isEqual(**b.dateTime());
  // The very same shared array is equal without walking it; otherwise the elements compare
  // pairwise through this operator.
  if (const auto* array = a.array()) return *array == *b.array() || **array == **b.array();
  return true;  // both nothing
}

std::shared_ptr<JRCRArray> JRCRMakeArray(std::initializer_list<JRCRAPIValue> values) {
  return std::make_shared<JRCRArray>(values);
}
