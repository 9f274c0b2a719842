// Demangling through the C++ ABI's own function (clang and g++ on Linux share it).
#include "uikit/KorvelCollections/KRVClassName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string KRVClassName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                        &std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}
