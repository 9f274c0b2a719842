// The runtime's classes found by name: each generated message class and each enumeration holder
// class ("<Enumeration>EnumDescriptor") registers a constant PBClass at load time, and descriptors
// find message classes and enumerations by these names.
#pragma once

#include <memory>
#include <string_view>

class PBDescriptor;
class PBEnumDescriptor;
class PBGeneratedMessage;

struct PBClass {
  const char* name;
  // Message classes: the class's descriptor, built on the first call. Null for other classes.
  std::shared_ptr<PBDescriptor> (*descriptor)();
  // Enumeration holder classes: the enumeration's descriptor. Null for other classes.
  std::shared_ptr<PBEnumDescriptor> (*enumDescriptor)();
  // Message classes: a new, empty message of the class. Null for other classes.
  std::shared_ptr<PBGeneratedMessage> (*newMessage)();
};

// Adds the class under its name; the class must outlive the program's use of it (a constant).
// A second class of the same name is a programming error.
void PBRegisterClass(const PBClass& cls);
// The class of that name, or null.
const PBClass* PBClassNamed(std::string_view name);

// Registers a class when the program loads: `static const PBClassRegistration r(kMyClass);`.
struct PBClassRegistration {
  explicit PBClassRegistration(const PBClass& cls) { PBRegisterClass(cls); }
};
