// Class objects of the REST client: what the run-time accessors and the class resolver need to know
// of a class (its name, superclass, declared properties with their attribute texts, its key and
// array-element maps, how to make an instance), and the process-wide lookup of classes by name.
//
// A class object is made once, on the first call of its class's staticClass(), and lives for the
// process; every member is read-only after construction except the table of installed accessors,
// which has its own lock. Classes are found by name once their definition is linked in: each
// JRCR_DEFINE_CLASS registers its class at start-up.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class JRCRClass;
class JRCRObject;
namespace platform {
class ArchiveObject;
}
struct JRCRAccessor;

// A class named lazily, so that classes may name each other in any order.
using JRCRClassRef = const JRCRClass& (*)();

// One declared property: its name and its attribute text ("T" and the type code, then marks; ",D"
// marks a dynamic property, ",G<name>" a getter of another name), e.g. "T@\"NSString\",C,N,D".
struct JRCRPropertyDeclaration {
  std::string name;
  std::string attributes;
};

// Everything a class declares. The maps are the class's own; merged maps along the superclass chain
// come from JRCRRuntimeCommon.
struct JRCRClassDefinition {
  std::string name{};
  JRCRClassRef superclass = nullptr;
  // A new, empty instance; none for classes that are not API objects (the value classes).
  std::function<std::shared_ptr<JRCRObject>()> makeObject{};
  std::vector<JRCRPropertyDeclaration> properties{};
  // Property name to JSON key, for properties whose key differs from their name.
  std::map<std::string, std::string, std::less<>> propertyToJSONKeyMap{};
  // JSON key of an array property to the class of its elements.
  std::map<std::string, JRCRClassRef, std::less<>> arrayPropertyToClassMap{};
  JRCRClassRef classForAdditionalProperties = nullptr;
  // NO keeps this class when it is the default class, whatever the JSON's "kind" says.
  bool isKindValidForClassRegistry = true;
  // Where merging of maps and the search for properties stop; inherited when none.
  JRCRClassRef ancestorClass = nullptr;
  // The instance an unarchived value holds when it is one of this class's C++ type; none otherwise.
  std::function<std::shared_ptr<JRCRObject>(const platform::ArchiveObject&)> unarchivedObject{};
};

class JRCRClass {
 public:
  // A declared property as the accessors read it from its attribute text.
  struct Property {
    std::string name;
    std::string attributes;
    bool isDynamic = false;
    std::optional<std::string> getterName;  // from ",G"
  };

  explicit JRCRClass(JRCRClassDefinition definition);
  JRCRClass(const JRCRClass&) = delete;
  JRCRClass& operator=(const JRCRClass&) = delete;

  const std::string& name() const { return name_; }
  const JRCRClass* superclass() const { return superclass_; }
  const JRCRClass* ancestorClass() const;
  // This class or one of its superclasses is `other`.
  bool isSubclassOfClass(const JRCRClass& other) const;
  // Whether instances can be made (an API object class).
  bool canMakeObjects() const { return static_cast<bool>(makeObject_); }
  std::shared_ptr<JRCRObject> makeObject() const;
  // The instance of this class held by an unarchived value, or nullptr.
  std::shared_ptr<JRCRObject> unarchivedObject(const platform::ArchiveObject& archived) const;

  const std::vector<Property>& properties() const { return properties_; }
  const std::map<std::string, std::string, std::less<>>& propertyToJSONKeyMap() const { return keyMap_; }
  const std::map<std::string, JRCRClassRef, std::less<>>& arrayPropertyToClassMap() const { return arrayMap_; }
  const JRCRClass* classForAdditionalProperties() const;
  bool isKindValidForClassRegistry() const { return isKindValidForClassRegistry_; }

  // The accessor installed on this class under a method name, or nullptr.
  const JRCRAccessor* installedAccessor(std::string_view methodName) const;
  // Installs an accessor under a method name; when one is there already, the first stays. Returns
  // the installed one. Installed accessors live for the process.
  const JRCRAccessor& installAccessor(std::string methodName, JRCRAccessor accessor) const;

 private:
  std::string name_;
  const JRCRClass* superclass_ = nullptr;
  JRCRClassRef ancestor_ = nullptr;
  std::function<std::shared_ptr<JRCRObject>()> makeObject_;
  std::function<std::shared_ptr<JRCRObject>(const platform::ArchiveObject&)> unarchive_;
  std::vector<Property> properties_;
  std::map<std::string, std::string, std::less<>> keyMap_;
  std::map<std::string, JRCRClassRef, std::less<>> arrayMap_;
  JRCRClassRef additionalClass_ = nullptr;
  bool isKindValidForClassRegistry_ = true;

  mutable std::shared_mutex accessorsMutex_;
  mutable std::map<std::string, std::unique_ptr<JRCRAccessor>, std::less<>> accessors_;
};

// Registers a class under its name for JRCRClassNamed; the first class of a name stays.
void JRCRRegisterClass(const JRCRClass& cls);
// The class of that name, or nullptr.
const JRCRClass* JRCRClassNamed(std::string_view name);

// The platform's value classes, which property types and maps name: "NSObject" (the root class),
// "NSString", "NSNumber", "NSArray", "NSDictionary", and "JRCRDateTime".
const JRCRClass& JRCRRootClass();
const JRCRClass& JRCRStringClass();
const JRCRClass& JRCRNumberClass();
const JRCRClass& JRCRArrayClass();
const JRCRClass& JRCRDictionaryClass();
const JRCRClass& JRCRDateTimeClass();

// Registers a class at start-up: `static const JRCRClassRegistration registration(&X::staticClass);`.
struct JRCRClassRegistration {
  explicit JRCRClassRegistration(JRCRClassRef cls) { JRCRRegisterClass(cls()); }
};
