// The REST client library's version, which goes into the User-Agent.
#pragma once

#include <string>

// Stores 3, 0 and 0 in the parts given (any may be null).
void JRCRFrameworkVersion(unsigned* major, unsigned* minor, unsigned* release);
// "3.0": major and minor.
std::string JRCRFrameworkVersionString();
