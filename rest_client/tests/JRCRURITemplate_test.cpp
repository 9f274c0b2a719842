/*
 * Tests JRCRURITemplate expansion against one shared value dictionary. A table covers operators
 * and modifiers, and another covers malformed, empty and defaulted expressions. Unsupported input
 * must throw a platform::Exception named kJRCRURITemplateUnsupported with an exact reason. The
 * last test checks the records that parseExpression produces for one expression. expand parses the
 * values with jsonObject, so an unparsable values text fails the test and expands against an empty
 * dictionary.
 */
#include <gtest/gtest.h>

#include "platform/base/exception.h"
#include "rest_client/templates/JRCRURITemplate.h"
#include "rest_client/tests/JRCRTestSupport.h"

namespace {

std::string expand(std::string_view text, std::string_view values) {
  return JRCRURITemplate::expandTemplate(text, *jsonObject(values));
}

// Holds a string with a space, a list, a dictionary whose keys are out of order, an empty string,
// list and dictionary, a number, a boolean, a real, a mixed list and a string with reserved
// characters. Expected outputs such as "?keys=a,1,b,2" show the keys coming out sorted.
constexpr const char* kValues = R"({"id":"a b","list":["x","y"],"keys":{"b":"2","a":"1"},"empty":"","none":[],
  "pct":"100%","num":7,"flag":true,"real":1.5,"nums":[1,false],"path":"a/b?c","blank":{}})";

// Even {+id} encodes the space as a%20b. The + modifier repeats the variable name for each element
// (list=x&list=y), and * drops the name for lists. An empty {} is left as literal text.
TEST(JRCRURITemplateTest, ExpandsThePartsTable) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"{id}", "a%20b"},
      {"{+id}", "a%20b"},
      {"{/id}", "/a%20b"},
      {"{;id}", ";id=a%20b"},
      {"{?id,list}", "?id=a%20b&list=x,y"},
      {"{?list+}", "?list=x&list=y"},
      {"{?list*}", "?x&y"},
      {"{;list}", ";x,y"},
      {"{/list*}", "/x/y"},
      {"{.list+}", ".list.x.list.y"},
      {"{?keys}", "?keys=a,1,b,2"},
      {"{?keys*}", "?a=1&b=2"},
      {"{?keys+}", "?keys.a=1&keys.b=2"},
      {"{missing=z}", "z"},
      {"{missing}", ""},
      {"{}", "{}"},
  };
  // Streaming the template text labels which case failed.
  for (const auto& c : cases) EXPECT_EQ(expand(c.text, kValues), c.expected) << c.text;
}

// These cover unclosed or empty expressions, empty and defaulted values, percent encoding of
// reserved characters, non-string scalars, and modifiers with no digits.
TEST(JRCRURITemplateTest, HandlesTheEdgeCases) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"notes/v1/changes", "notes/v1/changes"},
      {"a{", "a"},
      {"a{id", "aa%20b"},           // an unclosed expression still expands when it parses
      {"a{,}b", "a{,}b"},
      {"a{+}b", "a{+}b"},
      {"a{,", "a{,"},
      {"{?empty}", "?empty"},
      {"{empty}", ""},
      {"{empty,id}", ",a%20b"},
      {"{/empty,id}", "//a%20b"},
      {"{none=d}", "d"},
      {"x{/none}y", "xy"},
      {"{blank=d}", "d"},
      {"{pct}", "100%25"},
      {"{+pct}", "100%25"},
      {"{+path}", "a/b?c"},
      {"{path}", "a%2Fb%3Fc"},
      {"{num}/{flag}/{real}", "7/true/1.5"},
      {"{nums}", "1,false"},
      {"{id:}", "a%20b"},           // a prefix modifier with nothing after it is ignored
      {"{missing:3}", ""},          // a refused modifier only fails with a value
      {"{v=a%20b}{v}", "a%20ba%20b"},  // a default serves later expressions too
      {"{%69d}", "a%20b"},          // names are percent-decoded
      {"{%zz}", "{%zz}"},           // a name that does not decode does not parse
      {"{x=caf%C3%A9}", "caf%C3%A9"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.text, kValues), c.expected) << c.text;
}

TEST(JRCRURITemplateTest, RefusesWhatItDoesNotSupport) {
  struct Case {
    const char* text;
    const char* values;
    const char* reason;
  } cases[] = {
      {"{|id}", kValues, "Unknown expression operator '|'"},
      {"{!id}", kValues, "Unknown expression operator '!'"},
      {"{@id}", kValues, "Unknown expression operator '@'"},
      {"{n}", R"({"n":null})", "Variable returned unsupported type (NSNull)"},
      {"{a}", R"({"a":["x",{"k":1}]})", "Variable 'a' returned NSArray with unsupported type (NSDictionary), array: (x, NSDictionary)"},
      {"{id:3}", kValues, "Unsupported partial on expansion :"},
      {"{id^3}", kValues, "Unsupported partial on expansion ^"},
  };
  // Each case must throw. If expand returns, ADD_FAILURE records it. An exception of another type
  // is not caught here.
  for (const auto& c : cases) {
    try {
      (void)expand(c.text, c.values);
      ADD_FAILURE() << "no failure for " << c.text;
    } catch (const platform::Exception& exception) {
      EXPECT_EQ(exception.name(), kJRCRURITemplateUnsupported);
      EXPECT_EQ(exception.reason(), c.reason) << c.text;
    }
  }
}

TEST(JRCRURITemplateTest, ParsesExpressionRecords) {
  char op = 0;
  std::vector<JRCRURITemplate::Expression> variables;
  std::map<std::string, std::string> defaults;
  // Tracing "?a*,b:12,c=%41,,d+": the operator is '?', a explodes with '*', b has prefix 12, and
  // c's default decodes %41 to "A". The empty item between the commas adds no record, and d
  // explodes with '+', so four records result.
  ASSERT_TRUE(JRCRURITemplate::parseExpression("?a*,b:12,c=%41,,d+", op, variables, defaults));
  EXPECT_EQ(op, '?');
  ASSERT_EQ(variables.size(), 4u);
  EXPECT_EQ(variables[0].variable, "a");
  EXPECT_EQ(variables[0].explode, '*');
  EXPECT_EQ(variables[1].variable, "b");
  EXPECT_EQ(variables[1].partial, ':');
  EXPECT_EQ(variables[1].partialValue, 12);
  EXPECT_EQ(variables[2].variable, "c");
  EXPECT_EQ(defaults.at("c"), "A");
  EXPECT_EQ(variables[3].explode, '+');
  // Empty text yields no expression, and neither does one starting with '=' where a name should
  // be.
  EXPECT_FALSE(JRCRURITemplate::parseExpression("", op, variables, defaults));
  EXPECT_FALSE(JRCRURITemplate::parseExpression("=x,*", op, variables, defaults));
}

}  // namespace
