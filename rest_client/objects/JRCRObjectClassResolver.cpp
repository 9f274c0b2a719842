/*
 * Builds class resolvers and picks the class for a JSON value. The constructor asserts that every
 * class in the kind map and in the surrogate table can make objects. classForJSON then tries a
 * dictionary's "kind" through classForKind and applies at most one surrogate lookup to the result.
 */
#include "rest_client/objects/JRCRObjectClassResolver.h"

#include "platform/base/assert.h"

// Both maps are keyed, so each kind and each replaced class appears once; only the classes
// themselves need checking.
JRCRObjectClassResolver::JRCRObjectClassResolver(KindMap kindMap, Surrogates surrogates)
    : kindMap_(std::move(kindMap)), surrogates_(std::move(surrogates)) {
  for (const auto& [kind, cls] : kindMap_) {
    PLATFORM_ASSERT(cls != nullptr && cls->canMakeObjects(), "The kind \"" + kind + "\" needs an API object class.");
  }
  for (const auto& [cls, surrogate] : surrogates_) {
    PLATFORM_ASSERT(cls != nullptr && surrogate != nullptr && surrogate->canMakeObjects(),
                    "A surrogate needs an API object class.");
  }
}

std::shared_ptr<JRCRObjectClassResolver> JRCRObjectClassResolver::resolverWithKindMap(KindMap kindMap) {
  return std::make_shared<JRCRObjectClassResolver>(std::move(kindMap), Surrogates{});
}

std::shared_ptr<JRCRObjectClassResolver> JRCRObjectClassResolver::resolverWithKindMap(KindMap kindMap,
                                                                                      Surrogates surrogates) {
  return std::make_shared<JRCRObjectClassResolver>(std::move(kindMap), std::move(surrogates));
}

const JRCRClass* JRCRObjectClassResolver::classForJSON(const platform::json::Value& json,
                                                       const JRCRClass* defaultClass) const {
  const JRCRClass* result = defaultClass;
  // A default class that does not let the kind decide is kept, apart from its surrogate.
  if (defaultClass == nullptr || defaultClass->isKindValidForClassRegistry()) {
    if (const auto& object = json.object()) {
      const platform::json::Value* kind = object->find("kind");
      const std::string* text = kind ? kind->string() : nullptr;
      // A "kind" that is missing, not a string or empty leaves the default class in place. So does
      // a kind with no entry in the map.
      if (text && !text->empty()) {
        if (const JRCRClass* found = classForKind(*text)) result = found;
      }
    }
  }
  if (result != nullptr) {
    // There is a single lookup: with surrogates A→B and B→C, a result of A becomes B, not C.
    if (auto found = surrogates_.find(result); found != surrogates_.end()) result = found->second;
  }
  return result;
}

const JRCRClass* JRCRObjectClassResolver::classForKind(std::string_view kind) const {
  // KindMap compares with std::less<>, so the string_view key is found without first building a
  // std::string.
  auto found = kindMap_.find(kind);
  return found == kindMap_.end() ? nullptr : found->second;
}
