/*
 * Turns each row of the shared wire table into the class object of one notes wire class. For each
 * class, NOTES_CLASS opens a staticClass() whose function-local static builds a
 * JRCRClassDefinition once, on the first call. The field rows add property attribute texts, JSON
 * member names where they differ from the property, and array element classes. NOTES_END closes
 * that definition and adds a static registration object that hands staticClass to
 * JRCRClassRegistration. Two helpers read string arrays and lenient booleans out of the JSON.
 */
#include "Source/Service/Notes/JRCRNotesObjects.h"

namespace {
// These are Objective-C property attribute texts: the type, then C (copy) or & (retain), N
// (nonatomic) and D (dynamic).
constexpr const char* kStringAttributes = "T@\"NSString\",C,N,D";
constexpr const char* kNumberAttributes = "T@\"NSNumber\",&,N,D";
constexpr const char* kDateTimeAttributes = "T@\"JRCRDateTime\",&,N,D";
constexpr const char* kArrayAttributes = "T@\"NSArray\",&,N,D";
}  // namespace

// Each class object is built from the table's rows: its properties with their attribute texts, the
// JSON members that differ from the property names, and the element class of each array.
#define NOTES_CLASS(Name)                                                       \
  const JRCRClass& Name::staticClass() {                                        \
    static const JRCRClass& cls = JRCRMakeClass<Name>(#Name, [] {               \
      JRCRClassDefinition definition;                                           \
      definition.superclass = &JRCRObject::staticClass;
#define NOTES_STRING(name, setter) definition.properties.push_back({#name, kStringAttributes});
// A keyed field is registered under its property name, and the map sends that name to a different
// JSON member.
#define NOTES_STRING_KEY(name, setter, key) \
  NOTES_STRING(name, setter)                \
  definition.propertyToJSONKeyMap.emplace(#name, key);
#define NOTES_NUMBER(name, setter) definition.properties.push_back({#name, kNumberAttributes});
#define NOTES_NUMBER_KEY(name, setter, key) \
  NOTES_NUMBER(name, setter)                \
  definition.propertyToJSONKeyMap.emplace(#name, key);
#define NOTES_DATETIME(name, setter) definition.properties.push_back({#name, kDateTimeAttributes});
// An object field's type text names its own class, built by string-literal concatenation.
#define NOTES_OBJECT(name, setter, Class) definition.properties.push_back({#name, "T@\"" #Class "\",&,N,D"});
// The element class lets each element of the array be decoded as an object of that class.
#define NOTES_ARRAY(name, setter, elementClass)                      \
  definition.properties.push_back({#name, kArrayAttributes});         \
  definition.arrayPropertyToClassMap.emplace(#name, &elementClass);
// The lambda's result initializes the static once; the registration object's name carries the
// class name so each class gets its own.
#define NOTES_END(Name) \
  return definition;    \
  }());                 \
  return cls;           \
  }                     \
  static const JRCRClassRegistration jrcrRegistration##Name(&Name::staticClass);
#include "Source/Service/Notes/JRCRNotesWireTable.h"
#include "Source/Service/Notes/internal/JRCRNotesWireTableDone.h"

// Gives std::nullopt only when the field is absent. A present array gives a vector that may be
// empty, with elements that are not strings left out.
std::optional<std::vector<std::string>> JRCRNotesStrings(const JRCRPropertyValue<std::shared_ptr<JRCRArray>>& array) {
  if (!array) return std::nullopt;
  std::vector<std::string> strings;
  for (const auto& element : *array.value())
    if (const auto* text = element.string()) strings.push_back(*text);
  return strings;
}

// Checks run in a fixed order: a JSON boolean, then a number (any non-zero value is true), then a
// string, which must equal "true" exactly, so "True" or "1" as text are false.
bool JRCRNotesBoolean(const JRCRObject& object, std::string_view member) {
  const auto* json = object.JSONValueForKey(member);
  if (json == nullptr) return false;
  if (auto flag = json->boolValue()) return *flag;
  if (auto number = json->doubleValue()) return *number != 0;
  if (const auto* text = json->string()) return *text == "true";
  return false;
}
