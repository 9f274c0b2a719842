// Class objects: reading the declared properties' attribute texts, installed accessors, the lookup
// by name and the platform's value classes.
#include "rest_client/objects/JRCRClass.h"

#include <map>
#include <mutex>
#include <shared_mutex>

#include "platform/base/assert.h"
#include "rest_client/objects/JRCRRuntimeCommon.h"

namespace {

// The marks of an attribute text after the type: ",D" (dynamic) and ",G<name>" (getter name).
JRCRClass::Property readProperty(const JRCRPropertyDeclaration& declaration) {
  // Each property starts as not dynamic and with no getter name; the marks loop below may set
  // either.
  JRCRClass::Property property{declaration.name, declaration.attributes, false, std::nullopt};
  std::string_view text = declaration.attributes;
  // The type itself may hold commas only inside a quoted class name; marks follow the first comma
  // outside quotes.
  bool quoted = false;
  std::size_t marks = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ',' && !quoted) {
      marks = i;
      break;
    }
  }
  // `marks` always sits on a comma; each pass takes the text up to the next comma. For ",C,N,D"
  // the passes read "C", "N" and "D", and only "D" sets a flag. Any mark starting with 'G' sets
  // the getter name, so with two such marks the last one wins.
  while (marks < text.size()) {
    std::size_t next = text.find(',', marks + 1);
    if (next == std::string_view::npos) next = text.size();
    const std::string_view mark = text.substr(marks + 1, next - marks - 1);
    if (mark == "D") property.isDynamic = true;
    if (!mark.empty() && mark.front() == 'G') property.getterName = std::string(mark.substr(1));
    marks = next;
  }
  return property;
}

// The map's std::less<> lets lookups take a string_view without building a std::string; the mutex
// lets many lookups run at once while registering is exclusive.
struct Registry {
  std::shared_mutex mutex;
  std::map<std::string, const JRCRClass*, std::less<>> byName;
};

Registry& registry() {
  static Registry* shared = new Registry;  // never destroyed: classes are looked up until exit
  return *shared;
}

// Each caller keeps the result in a function-local static, so each value class is built and
// registered once, even when several threads call it at the same time.
const JRCRClass& valueClass(JRCRClassDefinition definition) {
  auto* cls = new JRCRClass(std::move(definition));  // lives for the process
  JRCRRegisterClass(*cls);
  return *cls;
}

}  // namespace

// The superclass reference is called here, so the superclass object is built before this one. The
// ancestor and additional-properties references are kept uncalled and resolved on each query.
JRCRClass::JRCRClass(JRCRClassDefinition definition)
    : name_(std::move(definition.name)),
      superclass_(definition.superclass ? &definition.superclass() : nullptr),
      ancestor_(definition.ancestorClass),
      makeObject_(std::move(definition.makeObject)),
      unarchive_(std::move(definition.unarchivedObject)),
      keyMap_(std::move(definition.propertyToJSONKeyMap)),
      arrayMap_(std::move(definition.arrayPropertyToClassMap)),
      additionalClass_(definition.classForAdditionalProperties),
      isKindValidForClassRegistry_(definition.isKindValidForClassRegistry) {
  properties_.reserve(definition.properties.size());
  for (const auto& declaration : definition.properties) properties_.push_back(readProperty(declaration));
}

// The walk starts at this class, and the nearest class in the chain that names an ancestor
// decides. A class without its own ancestor, whose superclass is JRCRObject, answers JRCRObject.
// With none in the chain the answer is nullptr.
const JRCRClass* JRCRClass::ancestorClass() const {
  for (const JRCRClass* cls = this; cls != nullptr; cls = cls->superclass_) {
    if (cls->ancestor_) return &cls->ancestor_();
  }
  return nullptr;
}

// The walk starts at this class, so every class is a subclass of itself.
bool JRCRClass::isSubclassOfClass(const JRCRClass& other) const {
  for (const JRCRClass* cls = this; cls != nullptr; cls = cls->superclass_) {
    if (cls == &other) return true;
  }
  return false;
}

std::shared_ptr<JRCRObject> JRCRClass::makeObject() const {
  // Value classes have no maker, so asking them for an instance fails this assertion.
  PLATFORM_ASSERT(makeObject_, "Class " + name_ + " makes no API objects.");
  return makeObject_();
}

std::shared_ptr<JRCRObject> JRCRClass::unarchivedObject(const platform::ArchiveObject& archived) const {
  return unarchive_ ? unarchive_(archived) : nullptr;
}

const JRCRClass* JRCRClass::classForAdditionalProperties() const {
  return additionalClass_ ? &additionalClass_() : nullptr;
}

// Accessors are boxed in unique_ptr, so a returned pointer stays valid when later installs change
// the map.
const JRCRAccessor* JRCRClass::installedAccessor(std::string_view methodName) const {
  std::shared_lock lock(accessorsMutex_);
  auto found = accessors_.find(methodName);
  return found == accessors_.end() ? nullptr : found->second.get();
}

const JRCRAccessor& JRCRClass::installAccessor(std::string methodName, JRCRAccessor accessor) const {
  std::unique_lock lock(accessorsMutex_);
  // A nullptr is placed first and filled only when the key is new. On a duplicate name the passed
  // accessor is dropped and the earlier one is returned.
  auto [position, inserted] = accessors_.try_emplace(std::move(methodName), nullptr);
  if (inserted) position->second = std::make_unique<JRCRAccessor>(std::move(accessor));
  return *position->second;
}

void JRCRRegisterClass(const JRCRClass& cls) {
  Registry& shared = registry();
  std::unique_lock lock(shared.mutex);
  // emplace leaves an existing entry alone, so the first class registered under a name keeps it.
  shared.byName.emplace(cls.name(), &cls);
}

const JRCRClass* JRCRClassNamed(std::string_view name) {
  // The value classes register themselves on first use.
  static const bool valueClassesRegistered = [] {
    JRCRRootClass();
    JRCRStringClass();
    JRCRNumberClass();
    JRCRArrayClass();
    JRCRDictionaryClass();
    JRCRDateTimeClass();
    return true;
  }();
  (void)valueClassesRegistered;
  Registry& shared = registry();
  std::shared_lock lock(shared.mutex);
  auto found = shared.byName.find(name);
  return found == shared.byName.end() ? nullptr : found->second;
}

// The root class has no superclass; the other value classes name it lazily through JRCRRootClass.
const JRCRClass& JRCRRootClass() {
  static const JRCRClass& cls = valueClass({.name = "NSObject"});
  return cls;
}

const JRCRClass& JRCRStringClass() {
  static const JRCRClass& cls = valueClass({.name = "NSString", .superclass = &JRCRRootClass});
  return cls;
}

const JRCRClass& JRCRNumberClass() {
  static const JRCRClass& cls = valueClass({.name = "NSNumber", .superclass = &JRCRRootClass});
  return cls;
}

const JRCRClass& JRCRArrayClass() {
  static const JRCRClass& cls = valueClass({.name = "NSArray", .superclass = &JRCRRootClass});
  return cls;
}

const JRCRClass& JRCRDictionaryClass() {
  static const JRCRClass& cls = valueClass({.name = "NSDictionary", .superclass = &JRCRRootClass});
  return cls;
}

const JRCRClass& JRCRDateTimeClass() {
  static const JRCRClass& cls = valueClass({.name = "JRCRDateTime", .superclass = &JRCRRootClass});
  return cls;
}
