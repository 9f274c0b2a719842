// API objects of the JSON-RPC client. A JRCObject is a REST client object (JRCRObject) with the
// JSON-RPC client's ways: objects are made around the very dictionary they are given, an object
// carries a table of surrogates (a class to the class built in its place) that it hands to every
// object built from its JSON, and the class of a JSON "kind" comes from one process-wide registry
// that classes fill themselves. Typed properties, JSON access, copying and descriptions are the REST
// client's, so both clients share one accessor machinery.
//
// Threads: as JRCRObject (one thread at a time per object tree). The kind registry may be used from
// any thread.
//
// A subclass names itself with JRC_CLASS(Name) in its body and defines its class object with
// JRCR_DEFINE_CLASS(Name, { .superclass = &Base::staticClass, ... }) in its source file.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "rest_client/objects/JRCRObject.h"
#include "rest_client/objects/JRCRProperties.h"

// Class to the class built in its place.
using JRCSurrogates = std::map<const JRCRClass*, const JRCRClass*>;
// Request id to the class expected for that member's result.
using JRCBatchClassMap = std::map<std::string, const JRCRClass*, std::less<>>;

#define JRC_CLASS(Name)                                                                               \
 public:                                                                                              \
  static const JRCRClass& staticClass();                                                              \
  const JRCRClass& objectClass() const override { return staticClass(); }                             \
  static std::shared_ptr<Name> object() { return std::make_shared<Name>(); }                          \
  /* Holds `json` itself, not a copy. */                                                              \
  static std::shared_ptr<Name> objectWithJSON(std::shared_ptr<platform::json::Object> json) {         \
    auto made = object();                                                                             \
    if (json) made->setJSON(std::move(json));                                                         \
    return made;                                                                                      \
  }                                                                                                   \
  platform::ArchiveObject archiveObject() const override {                                            \
    return platform::ArchiveObject::object(std::static_pointer_cast<const Name>(shared_from_this())); \
  }                                                                                                   \
                                                                                                      \
 private:

// An object that builds its items itself once its JSON is set (the batch result).
class JRCBatchItemCreationProtocol {
 public:
  virtual ~JRCBatchItemCreationProtocol() = default;
  virtual void createItemsWithClassMap(const JRCBatchClassMap* classMap) = 0;
};

class JRCObject : public JRCRObject {
  JRC_CLASS(JRCObject)

 public:
  // The object for a JSON value of a response. A dictionary or array with at least one entry gets
  // the default class, or, when there is none or it lets the kind decide, the class registered for
  // the dictionary's "kind"; that class's surrogate replaces it; the object holds the value itself
  // and the surrogates, and builds its batch items from `batchClassMap`. An empty container, a
  // scalar or the JSON null gives an empty object of the default class itself, or nothing without
  // one. A kind with no registered class and no default class is reported to the assertion
  // handler and builds a JRCObject.
  static std::shared_ptr<JRCRObject> objectForJSON(const platform::json::Value& json, const JRCRClass* defaultClass,
                                                   const JRCSurrogates* surrogates,
                                                   const JRCBatchClassMap* batchClassMap);

  // The kind registry: `cls` is built for JSON whose "kind" is `kind` (a later class replaces an
  // earlier one). `cls` must be an API object class.
  static void registerObjectClassForKind(std::string kind, const JRCRClass& cls);
  static const JRCRClass* registeredObjectClassForKind(std::string_view kind);

  JRCSurrogates surrogates() const;
  void setSurrogates(const JRCSurrogates& surrogates);

  // The JSON in the writer's indented layout; "" without JSON, the writer's error description when
  // the JSON cannot be written.
  std::string JSONString() const;

  // The application's own values; none removes the key.
  void setProperty(std::optional<std::any> value, std::string_view key);
  const std::any* propertyForKey(std::string_view key) const;
  void setUserData(std::optional<std::any> value) { setProperty(std::move(value), "_userData"); }
  const std::any* userData() const { return propertyForKey("_userData"); }

  // Merged class maps of the JSON-RPC object family, stopping at JRCObject.
  static const std::map<std::string, std::string, std::less<>>& propertyToJSONKeyMapForClass(const JRCRClass& cls);
  static const std::map<std::string, JRCRClassRef, std::less<>>& arrayPropertyToClassMapForClass(const JRCRClass& cls);
};
