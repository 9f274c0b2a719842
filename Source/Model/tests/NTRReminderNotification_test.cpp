/*
 * Tests that an NTRReminderNotification comes back from a keyed archive with all four fields, and
 * that unset fields stay absent. They also check that the archive holds the keys another reader
 * looks up by name. A forged archive, whose fireDate holds a string under the notification's class
 * name, must be refused.
 */
#include "Source/Model/NTRReminderNotification.h"

#include <gtest/gtest.h>

#include "Source/Model/tests/NTRArchiveTestSupport.h"

namespace {

// Registers the class on every call, so the tests work in any order. It archives the notification,
// copies the bytes out when asked, and unarchives allowing only the notification class. It returns
// nullptr when unarchiving fails; the error text is read only then, because gtest evaluates the
// streamed message only on failure.
std::shared_ptr<NTRReminderNotification> roundTrip(const std::shared_ptr<NTRReminderNotification>& notification,
                                                   platform::Bytes* archive = nullptr) {
  NTRReminderNotification::registerArchivableClass();
  auto data = platform::archivedData(platform::ArchiveObject::object(notification));
  EXPECT_TRUE(data);
  if (archive) *archive = *data;
  auto back = platform::unarchivedObject(*data, {kNTRReminderNotificationClassName});
  EXPECT_TRUE(back) << back.error().description();
  return back ? back->as<NTRReminderNotification>() : nullptr;
}

TEST(NTRReminderNotificationTest, AllFieldsSurviveAnArchive) {
  auto notification = std::make_shared<NTRReminderNotification>();
  notification->setAccountId("u1");
  notification->setReminderId("r-7");
  notification->setNodeId("1449770000500.000000.42");
  notification->setFireDate(platform::Date::fromSecondsSince1970(1449770000.25));
  platform::Bytes archive;
  auto back = roundTrip(notification, &archive);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->accountId(), "u1");
  EXPECT_EQ(back->reminderId(), "r-7");
  EXPECT_EQ(back->nodeId(), "1449770000500.000000.42");
  // The fractional 0.25 s of the fire date must survive.
  EXPECT_EQ(back->fireDate(), platform::Date::fromSecondsSince1970(1449770000.25));

  // The keys the main app reads.
  auto objects = ntr_test::archivedObjectsOfClass(archive, kNTRReminderNotificationClassName);
  ASSERT_EQ(objects.size(), 1u);
  for (const char* key : {"accountId", "reminderId", "nodeId", "fireDate"}) EXPECT_TRUE(objects[0].contains(key)) << key;
}

TEST(NTRReminderNotificationTest, OnlyAFireDateComesBackWithTheRestAbsent) {
  auto notification = std::make_shared<NTRReminderNotification>();
  // A fire date of exactly 0 s must survive, and the strings never set must come back absent.
  notification->setFireDate(platform::Date::fromSecondsSince1970(0));
  auto back = roundTrip(notification);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->fireDate(), platform::Date::fromSecondsSince1970(0));
  EXPECT_FALSE(back->accountId());
  EXPECT_FALSE(back->reminderId());
  EXPECT_FALSE(back->nodeId());
}

TEST(NTRReminderNotificationTest, AValueOfAnotherTypeRefusesTheArchive) {
  // A string under "fireDate", written by a look-alike class renamed to the real one.
  struct LookAlike {};
  // The look-alike writes only a string under "fireDate". Once renamed it passes the list of
  // allowed classes, so the refusal has to come from the type of that value.
  platform::registerArchivableClass<LookAlike>(
      "NTRReminderNotificationLookAlike",
      [](const LookAlike&, platform::KeyedEncoder& coder) { coder.encodeString("tomorrow", "fireDate"); },
      [](platform::KeyedDecoder&) { return std::make_shared<LookAlike>(); });
  NTRReminderNotification::registerArchivableClass();
  auto data = platform::archivedData(platform::ArchiveObject::object(std::make_shared<LookAlike>()));
  ASSERT_TRUE(data);
  auto forged = ntr_test::renamingClass(*data, "NTRReminderNotificationLookAlike", kNTRReminderNotificationClassName);
  auto back = platform::unarchivedObject(forged, {kNTRReminderNotificationClassName});
  EXPECT_FALSE(back);
}

}  // namespace
