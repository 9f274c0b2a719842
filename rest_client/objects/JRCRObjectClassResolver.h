// Picks the class of the object built for a JSON dictionary: from its "kind" through a kind map,
// then through a table of surrogates (a class to the class that replaces it). Immutable after
// creation; safe to share between threads. Subclasses may pick classes their own way.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/json_value.h"
#include "rest_client/objects/JRCRClass.h"

class JRCRObjectClassResolver {
 public:
  using KindMap = std::map<std::string, const JRCRClass*, std::less<>>;
  using Surrogates = std::map<const JRCRClass*, const JRCRClass*>;

  // Every class in the maps must be an API object class.
  JRCRObjectClassResolver(KindMap kindMap, Surrogates surrogates);
  virtual ~JRCRObjectClassResolver() = default;

  static std::shared_ptr<JRCRObjectClassResolver> resolverWithKindMap(KindMap kindMap);
  static std::shared_ptr<JRCRObjectClassResolver> resolverWithKindMap(KindMap kindMap, Surrogates surrogates);

  // The default class, replaced by the kind map's class for the dictionary's "kind" (a string of
  // one character or more) when there is no default class or the default class lets the kind
  // decide; then replaced by its surrogate. Nothing when there is no default and no kind matched.
  virtual const JRCRClass* classForJSON(const platform::json::Value& json, const JRCRClass* defaultClass) const;
  // The class of a "kind" (one character or more), or nothing: from the kind map, unless a
  // subclass finds classes elsewhere.
  virtual const JRCRClass* classForKind(std::string_view kind) const;

  const KindMap& kindMap() const { return kindMap_; }
  const Surrogates& surrogates() const { return surrogates_; }

 private:
  KindMap kindMap_;
  Surrogates surrogates_;
};
