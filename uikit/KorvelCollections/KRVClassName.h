// The readable name of a C++ class, used where the collection kit names classes in reuse
// identifiers ("KRVCollectionViewCell.ZANTextContentView").
#pragma once

#include <string>
#include <typeinfo>

// The demangled name of the type, without namespaces' leading "::".
std::string KRVClassName(const std::type_info& type);
