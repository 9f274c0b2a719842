// Expansion of URI templates: the path templates of queries, the upload path templates and the
// query strings built from a query's parameters. The grammar is an early draft of URI templates,
// not RFC 6570: operators none, "+", ".", "/", ";" and "?"; explode modifiers "*" and "+"; default
// values written in the expression as name=value; prefix modifiers are refused.
//
//   JRCRURITemplate::expandTemplate("notes/v1/media/{nodeId}{?alt}", values)
//
// Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/json_value.h"

// The exception's name when an expansion fails.
inline constexpr const char* kJRCRURITemplateUnsupported = "JRCRURITemplateUnsupported";

class JRCRURITemplate {
 public:
  // One parsed variable of an expression.
  struct Expression {
    std::string variable;                 // percent-decoded name
    std::optional<char> explode;          // '*' or '+'
    std::optional<char> partial;          // ':' or '^'
    std::optional<std::int64_t> partialValue;
  };

  // The state handed to the expanders of one variable.
  struct ExpansionInfo {
    char expressionOperator = 0;  // 0 for none
    std::string joiner;
    bool allowReserved = false;
    std::optional<char> explode;
  };

  // Expands `templateText` with the values by variable name (strings, numbers, booleans, arrays of
  // strings and numbers, dictionaries of strings). A malformed expression is copied back as text.
  // Raises platform::Exception named kJRCRURITemplateUnsupported for the operators "|", "!" and
  // "@", a value of another type, an array element that is not a string or number, and a prefix
  // modifier on a variable that has a value.
  static std::string expandTemplate(std::string_view templateText, const platform::json::Object& values);

  // The steps, exposed for tests.
  static bool parseExpression(std::string_view expression, char& expressionOperator,
                              std::vector<Expression>& variables, std::map<std::string, std::string>& defaultValues);
  static std::string expandVariables(std::string_view expression, const platform::json::Object& values,
                                     std::map<std::string, std::string>& defaultValues, bool& parsed);
  static std::string expandString(const std::string& value, const std::string& variableName, const ExpansionInfo& info);
  static std::string expandArray(const platform::json::Array& value, const std::string& variableName,
                                 const ExpansionInfo& info);
  static std::string expandDictionary(const platform::json::Object& value, const std::string& variableName,
                                      const ExpansionInfo& info);
};
