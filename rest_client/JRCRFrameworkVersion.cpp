/*
 * Hands out the fixed library version 3.0.0 through whichever out-parameters are non-null, and
 * formats major and minor as text.
 */
#include "rest_client/JRCRFrameworkVersion.h"

void JRCRFrameworkVersion(unsigned* major, unsigned* minor, unsigned* release) {
  if (major) *major = 3;
  if (minor) *minor = 0;
  if (release) *release = 0;
}

std::string JRCRFrameworkVersionString() {
  unsigned major = 0, minor = 0;
  JRCRFrameworkVersion(&major, &minor, nullptr);
  return std::to_string(major) + "." + std::to_string(minor);
}
