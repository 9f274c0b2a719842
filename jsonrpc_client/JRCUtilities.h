// Small functions of the JSON-RPC client: query-parameter escaping and URLs with parameters,
// byte escaping, version comparison, and the names under which it uses the REST client's shared
// utilities (array searches, numbers written as strings, equality tests, merged class maps). Pure
// functions apart from the merged-map caches, which lock themselves; safe from any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/url.h"
#include "rest_client/JRCRUtilities.h"
#include "rest_client/JRCRUtilitiesSearch.h"
#include "rest_client/objects/JRCRRuntimeCommon.h"

using JRCStringDictionary = std::map<std::string, std::string, std::less<>>;

class JRCUtilities {
 public:
  // Letters, digits, "-", ".", "_" and "~" stay, a space becomes "+", every other byte "%XX".
  static std::string stringByURLEncodingStringParameter(std::string_view text);
  // Every byte that is "%" or outside 0x20..0x7E becomes "%XX"; other bytes stay.
  static std::string stringByPercentEncodingUTF8ForString(std::string_view text);
  // The text with the parameters appended (names sorted ignoring case, "name=value" escaped by
  // stringByURLEncodingStringParameter, joined by "&"), after "&" when the text already holds "?",
  // else after "?". Nothing for an empty text or one that is no URL; the text's URL when there are
  // no parameters.
  static std::optional<platform::Url> URLWithString(std::string_view text, const JRCStringDictionary* queryParameters);
  // -1, 0 or 1 as `a` is lower than, equal to or higher than `b`; up to four dotted numbers are
  // compared, missing ones count as 0 (absent text: none).
  static int compareVersion(const std::optional<std::string>& a, const std::optional<std::string>& b);

  static std::shared_ptr<JRCRArray> objectsFromArray(const JRCRArray& array, const JRCRAPIValue& value,
                                                     std::string_view keyPath) {
    return JRCRUtilities::objectsFromArray(array, value, keyPath);
  }
  static JRCRAPIValue firstObjectFromArray(const JRCRArray& array, const JRCRAPIValue& value,
                                           std::string_view keyPath) {
    return JRCRUtilities::firstObjectFromArray(array, value, keyPath);
  }
  template <class V>
  static std::shared_ptr<const typename JRCRMergedMapCache<V>::Map> mergedClassDictionary(
      const std::map<std::string, V, std::less<>>& (JRCRClass::*selector)() const, const JRCRClass& start,
      const JRCRClass& ancestor, JRCRMergedMapCache<V>& cache) {
    return JRCRRuntimeCommon::mergedClassDictionary(selector, start, ancestor, cache);
  }
};

inline platform::json::Value JRC_EnsureNSNumber(const platform::json::Value& value) { return JRCR_EnsureNSNumber(value); }
inline bool JRC_AreBoolsEqual(bool a, bool b) { return JRCR_AreBoolsEqual(a, b); }
template <class T>
bool JRC_AreEqualOrBothNil(const T& a, const T& b) {
  return JRCR_AreEqualOrBothNil(a, b);
}

// The library's version: 2.0.0, "2.0" in the User-Agent.
void JRCFrameworkVersion(unsigned* major, unsigned* minor, unsigned* release);
std::string JRCFrameworkVersionString();
