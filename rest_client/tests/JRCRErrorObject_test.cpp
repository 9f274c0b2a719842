/*
 * Checks how error JSON objects and platform error values convert into each other, along with a
 * few small helpers. An error object built from JSON yields an error whose code and
 * message-derived user info come from its members. That error's user info also links back to the
 * same object, so underlyingObjectForError recovers it. An error value turned into an object and
 * back keeps its domain, code and extra entries. Other tests cover typed items in errors and
 * details, copying of upload parameters, the framework version, and key-path search over arrays of
 * objects.
 */
#include <gtest/gtest.h>

#include "rest_client/JRCRErrorObject.h"
#include "rest_client/JRCRFrameworkVersion.h"
#include "rest_client/JRCRUploadParameters.h"
#include "rest_client/JRCRUtilitiesSearch.h"
#include "rest_client/tests/JRCRTestClasses.h"
#include "rest_client/tests/JRCRTestSupport.h"

namespace {

using platform::json::Value;

TEST(JRCRErrorObjectTest, ErrorMemberBecomesAnErrorValue) {
  auto object = JRCRErrorObject::objectWithJSON(jsonObject(R"({"code":404,"message":"m"})"));
  const platform::Error error = object->foundationError();
  EXPECT_EQ(error.domain(), "com.zantor.JRCRErrorObjectDomain");
  EXPECT_EQ(error.code(), 404);
  EXPECT_EQ(*platform::infoValue<std::string>(error.userInfo(), kJRCRServiceErrorStringKey), "m");
  // The failure reason wraps the message in parentheses, so a message of "m" becomes "(m)".
  EXPECT_EQ(*platform::infoValue<std::string>(error.userInfo(), kJRCRLocalizedFailureReasonKey), "(m)");
  // This is an identity check: the error links to the very shared object it came from, not to an
  // equal copy.
  EXPECT_EQ(JRCRErrorObject::underlyingObjectForError(error), object);
}

TEST(JRCRErrorObjectTest, ErrorMemberWithoutMessageCarriesOnlyTheObject) {
  struct Case {
    const char* json;
    std::int64_t code;
  } cases[] = {{R"({"code":"500"})", 500}, {R"({})", 0}, {R"({"code":"x"})", 0}, {R"({"code":12.0})", 12}};
  for (const auto& c : cases) {
    auto object = JRCRErrorObject::objectWithJSON(jsonObject(c.json));
    const platform::Error error = object->foundationError();
    EXPECT_EQ(error.code(), c.code) << c.json;
    // Without a message, the only user-info entry is the link back to the object.
    EXPECT_EQ(error.userInfo().size(), 1u) << c.json;
    EXPECT_EQ(JRCRErrorObject::underlyingObjectForError(error), object);
  }
}

TEST(JRCRErrorObjectTest, ErrorValueRoundTripsThroughAnErrorObject) {
  platform::Error original = platform::Error::withDescription("com.zantor.NFKSessionFetcher", -5, "Broken");
  original.mutableUserInfo()["extra"] = std::string("kept");
  auto object = JRCRErrorObject::objectWithFoundationError(original);
  EXPECT_EQ(*object->code(), Value(-5));
  EXPECT_EQ(*object->message(), "Broken");
  const platform::Error back = object->foundationError();
  EXPECT_EQ(back.domain(), original.domain());
  EXPECT_EQ(back.code(), -5);
  EXPECT_EQ(*platform::infoValue<std::string>(back.userInfo(), "extra"), "kept");
  EXPECT_EQ(*platform::infoValue<std::string>(back.userInfo(), platform::kLocalizedDescriptionKey), "Broken");
  // The one extra entry is the link back to the error object, which underlyingObjectForError reads
  // next.
  EXPECT_EQ(back.userInfo().size(), original.userInfo().size() + 1);
  EXPECT_EQ(JRCRErrorObject::underlyingObjectForError(back), object);
  // The original error never passed through an object, so it carries no link and the lookup gives
  // null.
  EXPECT_EQ(JRCRErrorObject::underlyingObjectForError(original), nullptr);
}

TEST(JRCRErrorObjectTest, ErrorsAndDetailsHoldTypedItems) {
  auto object = JRCRErrorObject::objectWithJSON(jsonObject(
      R"({"errors":[{"domain":"global","reason":"notFound","message":"m","location":"id"}],
          "details":[{"@type":"type.zantorapis.com/Info","detail":"d"}],"status":"NOT_FOUND"})"));
  auto errors = object->errors();
  ASSERT_TRUE(errors.hasValue());
  // objectAs returns null unless the array element was built as the requested item class.
  auto item = (**errors)[0].objectAs<JRCRErrorObjectErrorItem>();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(*item->reason(), "notFound");
  EXPECT_EQ(*item->location(), "id");
  auto detail = (**object->details())[0].objectAs<JRCRErrorObjectDetail>();
  ASSERT_NE(detail, nullptr);
  // The "@type" JSON member is read through type().
  EXPECT_EQ(*detail->type(), "type.zantorapis.com/Info");
  EXPECT_EQ(*detail->detail(), "d");
  EXPECT_EQ(*object->status(), "NOT_FOUND");
}

TEST(JRCRUploadParametersTest, CopiesHoldTheSameValuesIndependently) {
  auto data = std::make_shared<const platform::Bytes>(platform::Bytes{1, 2});
  auto parameters = JRCRUploadParameters::uploadParametersWithData(data, "image/jpeg");
  // All three upload switches are off by default.
  EXPECT_FALSE(parameters->shouldUploadWithSingleRequest());
  EXPECT_FALSE(parameters->shouldSendUploadOnly());
  EXPECT_FALSE(parameters->useBackgroundSession());
  parameters->setFileURL(platform::Url::fileUrl("/tmp/media.jpg"));
  parameters->setUseBackgroundSession(true);
  auto copy = parameters->copy();
  // Comparing shared pointers shows the copy refers to the same byte buffer rather than
  // duplicating it.
  EXPECT_EQ(copy->data(), data);
  EXPECT_EQ(copy->MIMEType(), "image/jpeg");
  EXPECT_EQ(copy->fileURL()->absoluteString(), "file:///tmp/media.jpg");
  EXPECT_TRUE(copy->useBackgroundSession());
  copy->setMIMEType("image/png");
  // Changing the copy's MIME type leaves the source untouched, so the two hold their strings
  // independently.
  EXPECT_EQ(parameters->MIMEType(), "image/jpeg");

  auto byURL = JRCRUploadParameters::uploadParametersWithFileURL(platform::Url::fileUrl("/tmp/a"), "text/plain");
  // Parameters built from a file URL have no in-memory data, no file handle and no upload
  // location.
  EXPECT_EQ(byURL->data(), nullptr);
  EXPECT_EQ(byURL->fileHandle(), nullptr);
  EXPECT_FALSE(byURL->uploadLocationURL().has_value());
}

TEST(JRCRFrameworkVersionTest, IsThreeZero) {
  unsigned major = 9, minor = 9, release = 9;
  JRCRFrameworkVersion(&major, &minor, &release);
  EXPECT_EQ(major, 3u);
  EXPECT_EQ(minor, 0u);
  EXPECT_EQ(release, 0u);
  // Null is accepted for every out-parameter; the call only has to return.
  JRCRFrameworkVersion(nullptr, nullptr, nullptr);
  EXPECT_EQ(JRCRFrameworkVersionString(), "3.0");
}

TEST(JRCRUtilitiesSearchTest, FindsElementsByTheValueAtAKeyPath) {
  JRCRArray array;
  for (const char* text : {R"({"name":"a","child":{"name":"x"}})", R"({"name":"b"})", R"({"name":"a"})"}) {
    array.push_back(TestObject::objectWithJSON(jsonObject(text)));
  }
  // A plain string among the objects has to be passed over by the key-path search.
  array.push_back("not an object");
  // No element has a value at "extra", so nothing matches.
  EXPECT_EQ(JRCRUtilities::objectsFromArray(array, "a", "extra")->size(), 0u);
  auto child = TestChild::objectWithJSON(jsonObject(R"({"name":"x"})"));
  // Only the first element has a child whose name is "x".
  EXPECT_EQ(JRCRUtilities::objectsFromArray(array, "x", "child.name")->size(), 1u);
  // An empty target value matches elements where the key path yields nothing, which here is 3 of
  // the 4 elements.
  EXPECT_EQ(JRCRUtilities::objectsFromArray(array, JRCRAPIValue(), "child.name")->size(), 3u);
  // The first match is the very object stored at index 0, not a copy.
  EXPECT_EQ(JRCRUtilities::firstObjectFromArray(array, "x", "child.name").object()->get(), array[0].object()->get());
  // With no match, firstObjectFromArray returns the none value instead of an element.
  EXPECT_TRUE(JRCRUtilities::firstObjectFromArray(array, "zz", "title").isNone());
  (void)child;
}

}  // namespace
