// Writes the C++ of one resolved schema file: a header with the enumerations, the root class and
// the message classes with their typed accessors, and a source with the constant tables, the
// validity functions and the descriptors built from the tables.
#pragma once

#include <string>

#include "model.h"

namespace pbgen {

struct GeneratedFile {
  std::string header;
  std::string source;
};

GeneratedFile emitFile(const FileModel& file);

}  // namespace pbgen
