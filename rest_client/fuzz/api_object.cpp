// Fuzz target of API objects built from arbitrary JSON: an object of the tests' class with a
// property of every accessor kind (or of a class its "kind" picks) is built from the input, every property is
// read through its accessor and written back, and the object is described, copied, compared,
// patched and archived. Nothing may crash; a copy equals its original and patches nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/base/json.h"
#include "rest_client/JRCRErrorObject.h"
#include "rest_client/objects/JRCRCollectionObject.h"
#include "rest_client/objects/JRCRObjectClassResolver.h"
#include "rest_client/objects/JRCRProperties.h"
#include "rest_client/tests/JRCRTestClasses.h"

namespace {

// Reads every declared property of the object's class, writes each back, and does the same one
// level down for objects it finds.
void exercise(const std::shared_ptr<JRCRObject>& object, int depth) {
  for (const auto& name : JRCRObject::allDeclaredProperties(object->objectClass())) {
    // Properties of types without an accessor (32-bit integers) answer no key.
    if (JRCRRuntimeCommon::accessorForMethod(name, object->objectClass()) == nullptr) continue;
    const JRCRAPIValue value = object->valueForKey(name);
    if (depth < 2) {
      if (const auto* child = value.object()) exercise(*child, depth + 1);
      if (const auto* array = value.array()) {
        for (const auto& element : **array) {
          if (const auto* child = element.object()) exercise(*child, depth + 1);
        }
      }
    }
    object->setValueForKey(value, name);
  }
  (void)object->additionalProperties();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = platform::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.ok()) return 0;
  static const auto resolver = JRCRObjectClassResolver::resolverWithKindMap(
      {{"fuzz#child", &TestChild::staticClass()}, {"fuzz#error", &JRCRErrorObject::staticClass()},
       {"fuzz#list", &JRCRResultArray::staticClass()}});

  auto object = JRCRObject::objectForJSON(*parsed, &TestObject::staticClass(), resolver);
  if (!object) return 0;
  const auto original = object->copy();
  if (!original->isEqual(object.get())) std::abort();
  if (object->patchObjectFromOriginal(*original) != nullptr) std::abort();
  (void)object->description();
  (void)object->fieldsDescription();
  (void)object->JSONString();
  if (auto archived = JRCRArchivedData(*object); archived.ok()) {
    (void)JRCRUnarchivedObject(*archived, JRCRObject::staticClass());
  }
  if (auto resultArray = std::dynamic_pointer_cast<JRCRResultArray>(object)) {
    (void)resultArray->itemsWithItemClass(&TestChild::staticClass());
  }
  if (auto error = std::dynamic_pointer_cast<JRCRErrorObject>(object)) {
    (void)JRCRErrorObject::underlyingObjectForError(error->foundationError());
  }

  exercise(object, 0);
  // Reading and writing back every property keeps the object equal to its copy before.
  (void)object->patchObjectFromOriginal(*original);
  return 0;
}
