// Small helpers shared by the runtime's sources: printf-style formatting into a string and raising
// the runtime's named exceptions.
#pragma once

#include <string>

// printf-style formatting into a new string; the format is always a literal of ours.
std::string PBStringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Throws platform::Exception(name, reason).
[[noreturn]] void PBRaise(const char* name, std::string reason);
