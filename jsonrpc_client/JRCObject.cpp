/*
 * Implements the JSON-RPC object layer. objectForJSON picks a class through a
 * JRCKindRegistryResolver, which answers "kind" lookups from the process-wide registry that
 * registerObjectClassForKind fills. It then makes the object, attaches the resolver (which carries
 * the surrogates) and the JSON, and lets a batch result build its items. The registry is a map
 * behind a shared_mutex: registration takes the exclusive lock, lookups the shared one. User
 * properties live in the REST object's userProperties map, and the class-map helpers forward to
 * the shared REST runtime cache.
 */
#include "jsonrpc_client/JRCObject.h"

#include <mutex>
#include <shared_mutex>

#include "jsonrpc_client/internal/JRCKindRegistryResolver.h"
#include "platform/base/assert.h"
#include "platform/base/json_writer.h"

JRCR_DEFINE_CLASS(JRCObject, {.superclass = &JRCRObject::staticClass, .ancestorClass = &JRCObject::staticClass});

namespace {

struct KindRegistry {
  std::shared_mutex mutex;
  std::map<std::string, const JRCRClass*, std::less<>> classes;
};

KindRegistry& kindRegistry() {
  // Never deleted, so the registry is not destroyed at exit while other static code may still use
  // it.
  static auto* registry = new KindRegistry;  // lives for the process
  return *registry;
}

// Scalars, null, {} and [] all give false, which sends them to the default-class branch of
// objectForJSON.
bool hasEntries(const platform::json::Value& json) {
  return (json.isObject() && !json.object()->empty()) || (json.isArray() && !json.array()->empty());
}

}  // namespace

JRCKindRegistryResolver::JRCKindRegistryResolver(JRCSurrogates surrogates)
    : JRCRObjectClassResolver({}, std::move(surrogates)) {}

const JRCRClass* JRCKindRegistryResolver::classForKind(std::string_view kind) const {
  return JRCObject::registeredObjectClassForKind(kind);
}

std::shared_ptr<JRCKindRegistryResolver> JRCResolverForSurrogates(const JRCSurrogates& surrogates) {
  return std::make_shared<JRCKindRegistryResolver>(surrogates);
}

std::shared_ptr<JRCRObject> JRCObject::objectForJSON(const platform::json::Value& json, const JRCRClass* defaultClass,
                                                     const JRCSurrogates* surrogates,
                                                     const JRCBatchClassMap* batchClassMap) {
  if (hasEntries(json)) {
    // Each call builds a fresh resolver; a null surrogates pointer becomes an empty table.
    auto resolver = JRCResolverForSurrogates(surrogates ? *surrogates : JRCSurrogates{});
    const JRCRClass* cls = resolver->classForJSON(json, defaultClass);
    // A kind that no class registered comes from the server: it is not a programming error, so
    // the object is built as a plain JRCObject instead of stopping the process.
    if (cls == nullptr || !cls->canMakeObjects()) cls = &staticClass();
    auto made = cls->makeObject();
    // The object keeps this resolver, which surrogates() later reads back.
    made->setObjectClassResolver(std::move(resolver));
    made->setJSON(json);
    // Only classes that also derive from JRCBatchItemCreationProtocol build items; for the rest
    // the cast gives null. This runs after setJSON, so items are built over the JSON just set.
    if (auto* builder = dynamic_cast<JRCBatchItemCreationProtocol*>(made.get())) {
      builder->createItemsWithClassMap(batchClassMap);
    }
    return made;
  }
  // Example: [] with default class X gives a new X with no JSON or resolver; with no usable
  // default class the answer is nullptr.
  if (defaultClass == nullptr || !defaultClass->canMakeObjects()) return nullptr;
  return defaultClass->makeObject();
}

void JRCObject::registerObjectClassForKind(std::string kind, const JRCRClass& cls) {
  PLATFORM_ASSERT(cls.canMakeObjects(), "The kind \"" + kind + "\" needs an API object class.");
  auto& registry = kindRegistry();
  std::unique_lock lock(registry.mutex);
  // operator[] overwrites, so registering a kind again replaces the earlier class.
  registry.classes[std::move(kind)] = &cls;
}

const JRCRClass* JRCObject::registeredObjectClassForKind(std::string_view kind) {
  auto& registry = kindRegistry();
  std::shared_lock lock(registry.mutex);
  // The transparent comparator lets find take the string_view without building a string.
  auto found = registry.classes.find(kind);
  return found == registry.classes.end() ? nullptr : found->second;
}

JRCSurrogates JRCObject::surrogates() const {
  const auto resolver = objectClassResolver();
  // An object with no resolver reports an empty surrogate table.
  return resolver ? resolver->surrogates() : JRCSurrogates{};
}

void JRCObject::setSurrogates(const JRCSurrogates& surrogates) {
  // Replaces the whole resolver; the earlier one, and its surrogates, are dropped.
  setObjectClassResolver(JRCResolverForSurrogates(surrogates));
}

std::string JRCObject::JSONString() const {
  if (JSON().isNull()) return "";
  platform::json::WriteOptions options;
  options.prettyPrinted = true;
  auto text = platform::json::write(JSON(), options);
  return text.ok() ? *text : text.error().description();
}

void JRCObject::setProperty(std::optional<std::any> value, std::string_view key) {
  if (!value) {
    // Removing a key that is not present does nothing.
    if (auto found = userProperties().find(key); found != userProperties().end()) userProperties().erase(found);
    return;
  }
  // Overwrites any value already stored under the key.
  userProperties().insert_or_assign(std::string(key), std::move(*value));
}

const std::any* JRCObject::propertyForKey(std::string_view key) const {
  auto found = userProperties().find(key);
  // The pointer stays valid until that key is erased.
  return found == userProperties().end() ? nullptr : &found->second;
}

// One cache serves both clients: the merge stops at the class's ancestor, JRCObject for the classes
// of this client.
const std::map<std::string, std::string, std::less<>>& JRCObject::propertyToJSONKeyMapForClass(const JRCRClass& cls) {
  return JRCRRuntimeCommon::propertyToJSONKeyMapForClass(cls);
}

const std::map<std::string, JRCRClassRef, std::less<>>& JRCObject::arrayPropertyToClassMapForClass(
    const JRCRClass& cls) {
  return JRCRRuntimeCommon::arrayPropertyToClassMapForClass(cls);
}
