// What API objects compute from their JSON: deep copies, the JSON text, the one-line description,
// patches and field paths.
#include <algorithm>
#include <cctype>

#include "platform/base/format.h"
#include "platform/base/json_writer.h"
#include "rest_client/JRCRUtilities.h"
#include "rest_client/objects/JRCRObject.h"

namespace {

using platform::json::Array;
using platform::json::Object;
using platform::json::Value;

// A copy with new containers; false when nesting passes the model's limit (or the value contains
// itself, which only such nesting can show).
bool deepCopy(const Value& value, Value& out, std::size_t depth) {
  // DeepMutableCopyOfJSONDictionary starts its members at depth 1. A value nested deeper than
  // kMaxDepthLimit fails the whole copy, and so does a container that contains itself, since its
  // nesting never ends.
  if (depth > platform::json::kMaxDepthLimit) return false;
  if (const auto& object = value.object()) {
    auto copied = std::make_shared<Object>();
    copied->reserve(object->size());
    for (const auto& [key, member] : *object) {
      Value memberCopy;
      if (!deepCopy(member, memberCopy, depth + 1)) return false;
      copied->set(key, std::move(memberCopy));
    }
    out = Value(std::move(copied));
    return true;
  }
  if (const auto& array = value.array()) {
    auto copied = std::make_shared<Array>();
    copied->reserve(array->size());
    for (const auto& element : *array) {
      Value elementCopy;
      if (!deepCopy(element, elementCopy, depth + 1)) return false;
      copied->push_back(std::move(elementCopy));
    }
    out = Value(std::move(copied));
    return true;
  }
  // Scalars (null, booleans, numbers and strings) are assigned as values; only containers are
  // rebuilt.
  out = value;
  return true;
}

// A value's summary in a JSON description.
std::string summary(const Value& value) {
  // Example: {"a":1,"b":[2,3]} gives "{a,b}", [2,3] gives "[2]", "x" gives "\"x\"", true gives
  // "1", and null gives "<null>". Other numbers use the JSON writer's text, and a writer failure
  // gives "".
  if (const auto& object = value.object()) {
    std::string keys;
    for (const auto& [key, member] : *object) {
      if (!keys.empty()) keys += ',';
      keys += key;
    }
    return "{" + keys + "}";
  }
  if (const auto& array = value.array()) return "[" + std::to_string(array->size()) + "]";
  if (const std::string* text = value.string()) return "\"" + *text + "\"";
  if (auto flag = value.boolValue()) return *flag ? "1" : "0";
  if (value.isNull()) return "<null>";
  auto text = platform::json::write(value);
  return text ? *text : std::string();
}

// Case-insensitive order of keys (ASCII letters folded), byte order among keys equal so.
bool caseInsensitiveLess(const std::string& a, const std::string& b) {
  const auto fold = [](unsigned char c) { return static_cast<unsigned char>(std::tolower(c)); };
  const bool less = std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                 [&](char x, char y) { return fold(x) < fold(y); });
  if (less) return true;
  const bool greater = std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(),
                                                    [&](char x, char y) { return fold(x) < fold(y); });
  return !greater && a < b;
}

// Lists field paths sorted by key. Example:
// {"tags":["a"],"id":"1","owner":{"name":"x"},"items":[{"k":1}]} gives id, items(k), owner/name,
// tags.
void appendFieldElements(const Object& json, std::vector<std::string>& out) {
  std::vector<const Object::Entry*> entries;
  entries.reserve(json.size());
  for (const auto& entry : json) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(),
            [](const Object::Entry* a, const Object::Entry* b) { return caseInsensitiveLess(a->first, b->first); });
  for (const Object::Entry* entry : entries) {
    const auto& [key, value] = *entry;
    if (value.isString() || value.isNumber() || value.isBool()) {
      out.push_back(key);
    } else if (const auto& object = value.object()) {
      std::vector<std::string> inner;
      appendFieldElements(*object, inner);
      for (const auto& path : inner) out.push_back(key + "/" + path);
    } else if (const auto& array = value.array()) {
      // An array of objects is described by its first element's keys alone. An empty array has no
      // element to describe, so it gives no path.
      if (array->empty()) continue;
      if (const auto& first = array->front().object()) {
        out.push_back(key + "(" + JRCRObject::fieldsDescriptionForJSON(first.get()) + ")");
      } else {
        out.push_back(key);
      }
    }
    // A JSON null names no field; it is left out (it cannot be asked for in a partial response).
  }
}

}  // namespace

// The result is either a complete copy or nullptr; a failure in any member discards everything
// copied so far.
std::shared_ptr<platform::json::Object> DeepMutableCopyOfJSONDictionary(const platform::json::Object* json) {
  if (json == nullptr) return nullptr;
  auto copied = std::make_shared<Object>();
  copied->reserve(json->size());
  for (const auto& [key, member] : *json) {
    Value memberCopy;
    if (!deepCopy(member, memberCopy, 1)) return nullptr;
    copied->set(key, std::move(memberCopy));
  }
  return copied;
}

std::string JRCRObject::JSONString() const {
  // Absent JSON and a writer failure both give "".
  if (json_.isNull()) return "";
  platform::json::WriteOptions options;
  options.prettyPrinted = true;
  auto text = platform::json::write(json_, options);
  return text ? *text : std::string();
}

// Example: for a class whose known keys include "id", {"id":"7","x":[1]} gives `id:"7" x?:[1]`.
// The known keys are computed once for each call.
std::string JRCRObject::JSONDescription() const {
  const auto& object = json_.object();
  if (!object) return "";
  const std::vector<std::string> known = allKnownKeys(objectClass());
  std::string out;
  for (const auto& [key, value] : *object) {
    if (!out.empty()) out += ' ';
    out += key;
    if (std::find(known.begin(), known.end(), key) == known.end()) out += '?';
    out += ':';
    out += summary(value);
  }
  return out;
}

// Example: original {"a":1,"b":{"c":1,"d":2},"e":3} and json {"a":1,"b":{"c":5,"d":2},"f":4} give
// {"b":{"c":5},"e":null,"f":4}. Keys of the original come first, then keys that only json has.
std::shared_ptr<platform::json::Object> JRCRObject::patchDictionaryForJSON(const platform::json::Object* json,
                                                                           const platform::json::Object* original) {
  auto patch = std::make_shared<Object>();
  if (original != nullptr) {
    for (const auto& [key, earlier] : *original) {
      const Value* now = json ? json->find(key) : nullptr;
      if (now == nullptr) {
        patch->set(key, nullValue());
      } else if (JRCR_AreEqualOrBothNil(now, &earlier)) {
        continue;
      } else if (now->isObject() && earlier.isObject()) {
        patch->set(key, Value(patchDictionaryForJSON(now->object().get(), earlier.object().get())));
      } else {
        patch->set(key, *now);
      }
    }
  }
  // This second pass adds the keys that the original lacks, or every key when there is no
  // original.
  if (json != nullptr) {
    for (const auto& [key, now] : *json) {
      if (original == nullptr || !original->contains(key)) patch->set(key, now);
    }
  }
  return patch;
}

// The patch goes into a new object of this object's class made by its class object, without this
// object's resolver.
std::shared_ptr<JRCRObject> JRCRObject::patchObjectFromOriginal(const JRCRObject& original) const {
  auto patch = patchDictionaryForJSON(JSONObject().get(), original.JSONObject().get());
  if (patch->empty()) return nullptr;
  auto made = objectClass().makeObject();
  made->setJSON(std::move(patch));
  return made;
}

std::string JRCRObject::fieldsDescription() const { return fieldsDescriptionForJSON(JSONObject().get()); }

// The elements are joined with commas, for example "id,items(k),owner/name,tags".
std::string JRCRObject::fieldsDescriptionForJSON(const platform::json::Object* json) {
  std::string out;
  for (const auto& element : fieldsElementsForJSON(json)) {
    if (!out.empty()) out += ',';
    out += element;
  }
  return out;
}

std::vector<std::string> JRCRObject::fieldsElementsForJSON(const platform::json::Object* json) {
  std::vector<std::string> out;
  if (json != nullptr) appendFieldElements(*json, out);
  return out;
}
