/*
 * PBStringWithFormat measures the formatted length and then writes into a sized string. PBRaise
 * turns a name and a reason into a thrown platform exception.
 */
#include "ProtocolBuffers2/PBSupport.h"

#include <cstdarg>
#include <cstdio>

#include "platform/base/exception.h"

std::string PBStringWithFormat(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list copy;
  va_copy(copy, arguments);
  // vsnprintf consumes its va_list, so the measuring pass uses a copy. A zero or negative length
  // leaves the result empty.
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    // The extra byte is room for the NUL that vsnprintf writes; it is trimmed off afterwards.
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(arguments);
  return text;
}

void PBRaise(const char* name, std::string reason) { throw platform::Exception(name, std::move(reason)); }
