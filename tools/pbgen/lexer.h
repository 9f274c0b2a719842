// Splits schema text into tokens, skipping blanks and // and /* */ comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "schema.h"

namespace pbgen {

struct Token {
  enum class Kind { Identifier, Integer, Float, String, Symbol, End };
  Kind kind = Kind::End;
  std::string text;  // as written; for strings the bytes after unescaping
  Location location;
};

// The tokens of a whole file, ending with one End token. Malformed text throws SchemaError.
std::vector<Token> tokenize(const std::string& file, std::string_view text);

}  // namespace pbgen
