/*
 * Expands URI templates by scanning the text for braced expressions. expandTemplate copies the
 * literal text and hands each expression to expandVariables, which parses it with parseExpression
 * and sends each variable's value to expandString, expandArray or expandDictionary according to
 * its JSON kind. The operator decides, through infoFor and prefixFor, the joiner, the prefix and
 * whether reserved characters survive escaping. Default values parsed from one expression go into
 * a map that expandTemplate shares across every expression of the template. Unsupported operators,
 * value types and prefix modifiers end the expansion by throwing.
 */
#include "rest_client/templates/JRCRURITemplate.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "platform/base/exception.h"
#include "platform/base/percent_encoding.h"

namespace {

using platform::json::Value;

// Every failed expansion leaves through this throw, so the caller never receives a partly expanded
// string.
[[noreturn]] void raise(std::string reason) {
  throw platform::Exception(kJRCRURITemplateUnsupported, std::move(reason));
}

// The name the platform gives a value's class in messages.
std::string className(const Value& value) {
  switch (value.kind()) {
    case platform::json::Kind::Null: return "NSNull";
    case platform::json::Kind::Bool:
    case platform::json::Kind::Int64:
    case platform::json::Kind::UInt64:
    case platform::json::Kind::Double: return "NSNumber";
    case platform::json::Kind::String: return "NSString";
    case platform::json::Kind::Array: return "NSArray";
    case platform::json::Kind::Object: return "NSDictionary";
  }
  // Reached only for a kind outside the listed enumerators.
  return "NSObject";
}

// A number as text: booleans "true" and "false", other numbers in decimal.
std::optional<std::string> numberText(const Value& value) {
  // The accessors are tried in the order bool, signed, unsigned, double, and the first one that
  // yields a value decides the text.
  if (auto flag = value.boolValue()) return std::string(*flag ? "true" : "false");
  if (auto integer = value.int64()) return std::to_string(*integer);
  if (auto integer = value.uint64()) return std::to_string(*integer);
  if (auto real = value.doubleValue()) {
    char buffer[32];
    // std::to_chars without a precision writes the shortest text that reads back as the same
    // double, for example 0.5 gives "0.5". 32 bytes hold any such text.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, *real);
    return std::string(buffer, result.ptr);
  }
  return std::nullopt;
}

// A JSON text of a value, for messages.
std::string describe(const platform::json::Array& array) {
  // Strings are written unquoted and other non-scalar elements by class name, so ["a", 1, null]
  // reads "(a, 1, NSNull)".
  std::string out = "(";
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (i) out += ", ";
    if (const std::string* text = array[i].string()) {
      out += *text;
    } else if (auto number = numberText(array[i])) {
      out += *number;
    } else {
      out += className(array[i]);
    }
  }
  return out + ")";
}

std::string escape(std::string_view text, bool allowReserved) {
  // These sets are built once. Unreserved characters always pass unescaped. With allowReserved
  // (the "+" operator) the listed reserved delimiters pass as well, so "{+path}" keeps its
  // slashes.
  static const platform::CharacterSet unreserved = platform::CharacterSet::unreserved();
  static const platform::CharacterSet reserved = unreserved | platform::CharacterSet(":/?#[]@!$&'()*+,;=");
  return platform::addingPercentEncoding(text, allowReserved ? reserved : unreserved);
}

// The operators whose expansions name each value, as name=value.
bool namesKeys(char op) { return op == ';' || op == '?'; }

// The joiner separates the variables of an expression and, when exploded, the items of one value.
// ";" and "?" use ";" and "&", "." and "/" repeat themselves, and "+" and no operator use ",".
JRCRURITemplate::ExpansionInfo infoFor(char op, std::optional<char> explode) {
  JRCRURITemplate::ExpansionInfo info;
  info.expressionOperator = op;
  info.explode = explode;
  info.allowReserved = op == '+';
  switch (op) {
    case '.': info.joiner = "."; break;
    case '/': info.joiner = "/"; break;
    case ';': info.joiner = ";"; break;
    case '?': info.joiner = "&"; break;
    default: info.joiner = ","; break;
  }
  return info;
}

// Written once before the whole expansion of an expression, and only when that expansion is not
// empty. "+" and no operator add nothing.
std::string prefixFor(char op) {
  switch (op) {
    case '.': return ".";
    case '/': return "/";
    case ';': return ";";
    case '?': return "?";
    default: return "";
  }
}

}  // namespace

// Splits an expression into its operator and its comma-separated variables, and records each
// default value under its decoded variable name. Returns true only when at least one variable was
// recorded, so "{+}", "{,}" and "{=x}" all fail and expandTemplate copies them back as text.
bool JRCRURITemplate::parseExpression(std::string_view expression, char& expressionOperator,
                                      std::vector<Expression>& variables,
                                      std::map<std::string, std::string>& defaultValues) {
  // Reset up front so the out parameter reads 0 for an expression without an operator.
  expressionOperator = 0;
  if (expression.empty()) return false;
  // "|", "!" and "@" are accepted as operators here; expandVariables refuses them only after the
  // expression has parsed.
  if (std::string_view("+./;?|!@").find(expression.front()) != std::string_view::npos) {
    expressionOperator = expression.front();
    expression.remove_prefix(1);
    if (expression.empty()) return false;
  }
  bool any = false;
  while (!expression.empty()) {
    const std::size_t comma = expression.find(',');
    std::string_view piece = expression.substr(0, comma);
    expression = comma == std::string_view::npos ? std::string_view() : expression.substr(comma + 1);
    // Empty pieces, as in "a,,b", are skipped without failing the expression.
    if (piece.empty()) continue;

    std::optional<std::string> defaultValue;
    if (const std::size_t equals = piece.find('='); equals != std::string_view::npos) {
      defaultValue = platform::removingPercentEncoding(piece.substr(equals + 1));  // dropped when it does not decode
      piece = piece.substr(0, equals);
    }
    if (piece.empty()) continue;

    Expression record;
    // An explode suffix rules out a prefix modifier. In "x:3*" only the "*" is read, and the name
    // keeps ":3".
    if (piece.back() == '*' || piece.back() == '+') {
      record.explode = piece.back();
      piece.remove_suffix(1);
      if (piece.empty()) continue;
    } else if (const std::size_t mark = piece.find_first_of(":^"); mark != std::string_view::npos) {
      const std::string_view after = piece.substr(mark + 1);
      // A mark with nothing after it, as in "x:", is cut from the name without recording a
      // partial.
      if (!after.empty()) {
        record.partial = piece[mark];
        std::int64_t number = 0;
        // Text that is not digits leaves the number at 0. The partial is still recorded, and
        // expandVariables refuses it once the variable has a value.
        std::from_chars(after.data(), after.data() + after.size(), number);
        record.partialValue = number;
      }
      piece = piece.substr(0, mark);
    }
    auto name = platform::removingPercentEncoding(piece);
    // A name whose escapes do not decode cannot be recorded: the expression does not parse.
    if (!name) return false;
    record.variable = *name;
    // A later default for the same name replaces an earlier one, including one set by a previous
    // expression of the template.
    if (defaultValue) defaultValues[record.variable] = *defaultValue;
    variables.push_back(std::move(record));
    any = true;
  }
  return any;
}

// Expands one expression. When parsed comes back false, the empty result is not an expansion, and
// the caller keeps the original text.
std::string JRCRURITemplate::expandVariables(std::string_view expression, const platform::json::Object& values,
                                             std::map<std::string, std::string>& defaultValues, bool& parsed) {
  char op = 0;
  std::vector<Expression> variables;
  parsed = parseExpression(expression, op, variables, defaultValues);
  if (!parsed) return {};
  if (op == '|' || op == '!' || op == '@') raise(std::string("Unknown expression operator '") + op + "'");

  std::string joined;
  bool first = true;
  for (const auto& variable : variables) {
    const Value* value = values.find(variable.variable);
    // An empty string does not count as empty and expands. A missing value, an empty array or an
    // empty dictionary falls back to a default, or else drops the variable together with its
    // joiner.
    const bool empty = value == nullptr || (value->isArray() && value->array()->empty()) ||
                       (value->isObject() && value->object()->empty());
    Value fallback;
    if (empty) {
      auto found = defaultValues.find(variable.variable);
      // A variable with neither a value nor a default adds nothing, so "{?a,b}" with only b="1"
      // gives "?b=1".
      if (found == defaultValues.end()) continue;
      fallback = Value(found->second);
      value = &fallback;
    }
    const ExpansionInfo info = infoFor(op, variable.explode);
    std::string expansion;
    if (const std::string* text = value->string()) {
      expansion = expandString(*text, variable.variable, info);
    } else if (auto number = (value->isNumber() || value->isBool()) ? numberText(*value) : std::nullopt) {
      expansion = expandString(*number, variable.variable, info);
    } else if (const auto& array = value->array()) {
      expansion = expandArray(*array, variable.variable, info);
    } else if (const auto& object = value->object()) {
      expansion = expandDictionary(*object, variable.variable, info);
    } else {
      // A null value matches none of the branches above and raises here, named NSNull.
      raise("Variable returned unsupported type (" + className(*value) + ")");
    }
    // This check runs after the value has expanded, so a prefix modifier raises only for a
    // variable that has a value or a default. The unsupported-type error is raised before it.
    if (variable.partial) raise(std::string("Unsupported partial on expansion ") + *variable.partial);
    // Variables are joined by the operator's joiner whether or not they explode, and an empty
    // expansion still takes its joiner: "{a,b}" with a="" and b="x" gives ",x".
    if (!first) joined += infoFor(op, std::nullopt).joiner;
    joined += expansion;
    first = false;
  }
  // Nothing expanded means no prefix: "{/a}" with a="" gives "" rather than "/".
  if (joined.empty()) return joined;
  return prefixFor(op) + joined;
}

// Under ";" and "?" an empty value keeps the bare name, so "{;x}" with x="" gives ";x" and "{?x}"
// gives "?x", with no "=".
std::string JRCRURITemplate::expandString(const std::string& value, const std::string& variableName,
                                          const ExpansionInfo& info) {
  const std::string escaped = escape(value, info.allowReserved);
  if (!namesKeys(info.expressionOperator)) return escaped;
  if (escaped.empty()) return variableName;
  return variableName + "=" + escaped;
}

// With list ["a","b"], "{?list}" gives "?list=a,b" and "{?list*}" gives "?a&b", with the items
// unnamed. "{?list+}" names each item, "?list=a&list=b", and "{.list+}" gives ".list.a.list.b".
std::string JRCRURITemplate::expandArray(const platform::json::Array& value, const std::string& variableName,
                                         const ExpansionInfo& info) {
  const char op = info.expressionOperator;
  std::string joined;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const Value& element = value[i];
    std::optional<std::string> text;
    if (const std::string* string = element.string()) {
      text = *string;
    } else if (element.isNumber() || element.isBool()) {
      text = numberText(element);
    }
    if (!text) {
      raise("Variable '" + variableName + "' returned NSArray with unsupported type (" + className(element) +
            "), array: " + describe(value));
    }
    std::string item = escape(*text, info.allowReserved);
    if (info.explode == '+') item = variableName + (namesKeys(op) ? "=" : ".") + item;
    if (i) joined += info.explode ? info.joiner : ",";
    joined += item;
  }
  // Only "?" names an unexploded list. ";" writes the bare items, so "{;list}" gives ";a,b".
  if (op == '?' && !info.explode) return variableName + "=" + joined;
  return joined;
}

// Entries are written in ascending byte order of their keys, whatever the object's own order. With
// keys {"b":"2","a":"1"}, "{?keys}" gives "?keys=a,1,b,2" and "{?keys*}" gives "?a=1&b=2".
std::string JRCRURITemplate::expandDictionary(const platform::json::Object& value, const std::string& variableName,
                                              const ExpansionInfo& info) {
  const char op = info.expressionOperator;
  std::vector<const platform::json::Object::Entry*> entries;
  for (const auto& entry : value) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });

  std::string separator = ",";
  if (info.explode) separator = namesKeys(op) ? "=" : info.joiner;
  std::string joined;
  bool first = true;
  for (const auto* entry : entries) {
    std::optional<std::string> text;
    if (const std::string* string = entry->second.string()) {
      text = *string;
    } else if (entry->second.isNumber() || entry->second.isBool()) {
      text = numberText(entry->second);
    }
    if (!text) {
      raise("Variable '" + variableName + "' returned NSDictionary with unsupported type (" +
            className(entry->second) + ") under key " + entry->first);
    }
    std::string key = escape(entry->first, info.allowReserved);
    // With "+" the key is qualified by the unescaped variable name, as in "keys.a".
    if (info.explode == '+') key = variableName + "." + key;
    const std::string escapedValue = escape(*text, info.allowReserved);
    // Under ";" and "?" an empty value leaves the key alone, without its separator.
    std::string item = (namesKeys(op) && escapedValue.empty()) ? key : key + separator + escapedValue;
    if (!first) joined += info.explode ? info.joiner : ",";
    joined += item;
    first = false;
  }
  if (op == '?' && !info.explode) return variableName + "=" + joined;
  return joined;
}

// Scans left to right and copies text outside braces unescaped. An unclosed "{" takes the rest of
// the text as its expression, so "a{b" with b="x" gives "ax".
std::string JRCRURITemplate::expandTemplate(std::string_view templateText, const platform::json::Object& values) {
  std::string out;
  std::map<std::string, std::string> defaultValues;  // shared by every expression of the template
  std::size_t position = 0;
  while (position < templateText.size()) {
    const std::size_t open = templateText.find('{', position);
    out.append(templateText.substr(position, open == std::string_view::npos ? std::string_view::npos : open - position));
    if (open == std::string_view::npos) break;
    position = open + 1;  // the "{" is consumed
    if (position >= templateText.size()) break;  // a "{" at the end is dropped
    const std::size_t close = templateText.find('}', position);
    const std::string_view expression = templateText.substr(position, close == std::string_view::npos ? std::string_view::npos : close - position);
    const bool closed = close != std::string_view::npos;
    if (expression.empty()) {
      // "{}": the "{" is written and the "}" is then copied as text.
      out += '{';
      continue;
    }
    position = closed ? close + 1 : templateText.size();
    bool parsed = false;
    // Defaults carry over between expressions: "{x=1}/{x}" with no x gives "1/1".
    std::string expansion = expandVariables(expression, values, defaultValues, parsed);
    if (parsed) {
      out += expansion;
    } else {
      out += '{';
      out.append(expression);
      if (closed) out += '}';
    }
  }
  return out;
}
