// The stand-in main app's labels and shared settings, read back by the notes store's own classes.
#include "platform/base/user_defaults.h"
#include "Source/Model/NTRTopLevelNode.h"
#include "Source/Store/NTRLabelStore.h"
#include "Source/Store/NTRNodeStore.h"
#include "Source/Store/NTRSharedUserDefaultsManager.h"
#include "Source/Store/NTRStoreManager.h"
#include "tools/mainapp/tests/mainapp_fixture.h"

namespace {

using mainapp_test::Outcome;

using MainAppSettingsTest = mainapp_test::MainAppFixture;

TEST_F(MainAppSettingsTest, LabelsAndNoteLabelsReachTheStore) {
  // u1 gets L1 and L2, and u2 gets L3. The last command reuses id L1 under u1 with another name,
  // so it counts as a duplicate: it prints the existing name Work and keeps it.
  auto run = mainApp("create-store add-account u1 a@example.com add-account u2 b@example.com "
                     "add-label u1 L1 'Work' add-label u1 L2 'errands' add-label u2 L3 'Theirs' add-label u1 L1 'Other'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Added label L1 (Work) to u1\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Label L1 of u1 is already there (Work)\n"), std::string::npos) << run.output;
  {
    // A note in the store, as the notes app has it.
    auto manager = openStore();
    // label-note refuses notes the store lacks, so note n1 of u1 is inserted and saved here
    // through the store's own context before the command runs.
    auto note = manager->parentContext()->insertNewObject<NTRTopLevelNode>("TopLevelNode");
    note->initializeNewNode();
    note->setClientId("n1");
    note->setAccountId("u1");
    // saveChanges returns an error only on failure, so ASSERT_FALSE means the save went through.
    ASSERT_FALSE(manager->saveChanges());
  }
  // L2, then L1, then L1 again in one run. The repeat is only reported, and the single link for L1
  // checked at the end shows it added nothing.
  run = mainApp("label-note u1 n1 L2 label-note u1 n1 L1 label-note u1 n1 L1");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Note n1 already has label L1\n"), std::string::npos) << run.output;

  auto manager = openStore();
  auto account = manager->accountStore()->getAccountById("u1");
  auto labels = manager->labelStore()->labelsForAccount(account);
  // Only u1's labels are listed, because L3 belongs to u2. The expected order is errands before
  // Work, and the names keep their case as given.
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->name(), "errands");
  EXPECT_EQ(labels[1]->name(), "Work");
  // After the duplicate add-label, L1's deletion time must still equal a default-constructed Date.
  EXPECT_EQ(labels[1]->timeDeleted(), platform::Date());
  auto node = manager->parentContext()->executeFetchRequestAs<NTRTopLevelNode>(platform::FetchRequest("TopLevelNode"));
  ASSERT_TRUE(node && node->size() == 1);
  // The note's label names are resolved through the account's labels-by-id map and come back in
  // the same order as the label list.
  EXPECT_EQ(manager->labelStore()->nodeLabelNamesForNode(node->front(), manager->labelStore()->labelsByIds(account)),
            (std::vector<std::string>{"errands", "Work"}));
  // Two label-note L1 commands left exactly one link for L1.
  EXPECT_EQ(manager->labelStore()->nodeLabelsForLabel(labels[1])->size(), 1u);
}

TEST_F(MainAppSettingsTest, LabelsNeedTheirAccountNoteAndLabel) {
  struct Case {
    const char* arguments;
    const char* message;
  };
  // This run creates the store, account u1 and label L1, so each case below fails only on the part
  // its message names.
  ASSERT_EQ(mainApp("create-store add-account u1 a@example.com add-label u1 L1 Work").status, 0);
  const Case cases[] = {
      {"add-label u9 L1 Work", "There is no account u9 in the store."},
      {"add-label u1 '' Work", "A label needs an id."},
      {"label-note u1 n1 L7", "The account u1 has no label L7."},
      {"label-note u1 n404 L1", "The account u1 has no note n404."},
  };
  for (const auto& c : cases) {
    auto run = mainApp(c.arguments);
    // Status 1 means a well-formed command that the store state refuses. A missing argument, as in
    // the next check, is a usage error with status 64.
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  EXPECT_EQ(mainApp("add-label u1 L2").status, 64);
  // Without a store nothing is created.
  std::filesystem::remove_all(container());
  EXPECT_EQ(mainApp("add-label u1 L1 Work").status, 1);
  EXPECT_FALSE(std::filesystem::exists(container() / "VellStore.sqlite"));
}

TEST_F(MainAppSettingsTest, SignInWritesTheSharedUserIdOfAnAccountOfTheStore) {
  // A settings reader in the test process. The fixture's environment points it at the preferences
  // the program writes.
  NTRSharedUserDefaultsManager settings;
  // Without a store, and for an id the store does not know, nothing is written.
  auto refused = mainApp("sign-in u1");
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_FALSE(settings.lastSignedInUserId());
  // add-account succeeds without create-store, which gives sign-in the store it needs.
  ASSERT_EQ(mainApp("add-account u1 a@example.com").status, 0);
  refused = mainApp("sign-in nobody");
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("There is no account nobody in the store."), std::string::npos) << refused.output;
  EXPECT_FALSE(settings.lastSignedInUserId());

  auto run = mainApp("sign-in u1");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "Signed in as u1\n");
  EXPECT_EQ(settings.lastSignedInUserId(), "u1");
  // An empty id succeeds and removes the SignedInUserID key outright instead of storing an empty
  // string.
  ASSERT_EQ(mainApp("sign-in ''").status, 0);
  EXPECT_FALSE(settings.sharedUserDefaults()->objectForKey("SignedInUserID"));
  EXPECT_FALSE(settings.lastSignedInUserId());
}

TEST_F(MainAppSettingsTest, WidgetEntriesWrittenByTheMainAppAreReadBack) {
  ASSERT_EQ(mainApp("add-account u1 a@example.com add-account u2 b@example.com add-note u1 n1 One add-note u1 n2 Two "
                    "add-note u2 c3 Three")
                .status,
            0);
  {
    // The main app's sync gave c3 a server id, by which an entry may name it.
    auto manager = openStore();
    // c3 is found by its client id under u2, and the server id is set afterwards, so the third
    // widget entry can name it as srv-3.
    auto note = manager->nodeStore()->nodeWithClientId(std::string_view("c3"), std::nullopt, std::string_view("u2"));
    ASSERT_TRUE(note);
    note->setServerId(std::string("srv-3"));
    ASSERT_FALSE(manager->saveChanges());
  }
  // One entry gets a due time with a +01:00 offset, one gets a location with a place name, and the
  // bare third one names its note by server id.
  auto run = mainApp("add-widget-entry u1 n1 --due 2016-01-02T09:30:00.250+01:00 "
                     "add-widget-entry u1 n2 --location 48.8584,2.2945 --place 'Tour Eiffel' "
                     "add-widget-entry u2 srv-3");
  ASSERT_EQ(run.status, 0) << run.output;
  // The third entry added is reported as number 3.
  EXPECT_NE(run.output.find("Added widget entry 3 for note srv-3 of u2\n"), std::string::npos) << run.output;

  auto entries = NTRSharedUserDefaultsManager().peekletEntries();
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 3u);
  const auto& due = *(*entries)[0];
  EXPECT_EQ(due.accountId(), "u1");
  EXPECT_EQ(due.nodeId(), "n1");
  // 2016-01-02T00:00Z is 1451692800 seconds. 09:30 at +01:00 is 08:30 UTC, 30600 seconds later,
  // which gives 1451723400, and the .250 fraction is kept as .25.
  EXPECT_EQ(due.dueDate(), platform::Date::fromSecondsSince1970(1451723400.25));  // 08:30:00.25 UTC
  EXPECT_FALSE(due.location());
  EXPECT_FALSE(due.locationName());
  const auto& place = *(*entries)[1];
  EXPECT_EQ(place.nodeId(), "n2");
  EXPECT_FALSE(place.dueDate());
  EXPECT_EQ(place.location(), platform::Location(48.8584, 2.2945));
  EXPECT_EQ(place.locationName(), "Tour Eiffel");
  const auto& bare = *(*entries)[2];
  EXPECT_EQ(bare.accountId(), "u2");
  EXPECT_FALSE(bare.dueDate());
  EXPECT_FALSE(bare.location());

  // After clearing, peekletEntries reads as empty, not as an empty list.
  ASSERT_EQ(mainApp("clear-widget-entries").status, 0);
  EXPECT_FALSE(NTRSharedUserDefaultsManager().peekletEntries());
}

TEST_F(MainAppSettingsTest, EntriesForNotesTheStoreDoesNotHaveAreRefused) {
  struct Case {
    const char* arguments;
    const char* message;
  };
  // An empty message matches any output, so the no-store case checks only the status.
  const Case cases[] = {
      {"add-widget-entry u1 n1", ""},  // no store
      {"add-account u1 a@example.com add-note u1 n1 One add-widget-entry u1 no-such-note",
       "The account u1 has no note no-such-note."},
      {"add-widget-entry u9 n1", "There is no account u9 in the store."},
      {"add-account u2 b@example.com add-widget-entry u2 n1", "The account u2 has no note n1."},
  };
  for (const auto& c : cases) {
    auto run = mainApp(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments << ": " << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << ": " << run.output;
  }
  // No case left an entry, even the one whose add-account and add-note succeeded earlier in the
  // same failing run.
  EXPECT_FALSE(NTRSharedUserDefaultsManager().peekletEntries());
}

TEST_F(MainAppSettingsTest, MalformedEntriesAndUnreadableStoredEntriesAreRefused) {
  ASSERT_EQ(mainApp("add-account u1 a@example.com add-note u1 n1 One").status, 0);
  // The refused forms are: a word for a date, a date with no time, a time with no offset, a
  // fraction with no digits, an offset with no colon, trailing text, latitude 91, a single number,
  // and a non-numeric tail.
  const char* bad[] = {
      "add-widget-entry u1 n1 --due tomorrow",
      "add-widget-entry u1 n1 --due 2016-01-02",
      "add-widget-entry u1 n1 --due 2016-01-02T09:30:00",
      "add-widget-entry u1 n1 --due 2016-01-02T09:30:00.Z",
      "add-widget-entry u1 n1 --due 2016-01-02T09:30:00+0100",
      "add-widget-entry u1 n1 --due 2016-01-02T09:30:00Zjunk",
      "add-widget-entry u1 n1 --location 91,0",
      "add-widget-entry u1 n1 --location 48.8",
      "add-widget-entry u1 n1 --location 48.8,2.2x",
  };
  for (const char* arguments : bad) {
    auto run = mainApp(arguments);
    EXPECT_EQ(run.status, 1) << arguments << ": " << run.output;
  }
  // --due with no value is a usage error, status 64, unlike the malformed values above, which give
  // status 1.
  EXPECT_EQ(mainApp("add-widget-entry u1 n1 --due").status, 64);
  EXPECT_FALSE(NTRSharedUserDefaultsManager().peekletEntries());

  // Entries that another writer damaged are not silently replaced.
  NTRSharedUserDefaultsManager settings;
  // Bytes that are not readable entries are written straight under the PeekletEntries key.
  ASSERT_TRUE(settings.sharedUserDefaults()->setObject(platform::bytesFromString("damaged"), "PeekletEntries"));
  auto run = mainApp("add-widget-entry u1 n1");
  EXPECT_EQ(run.status, 1);
  // The add fails with a request to clear first and leaves the damaged bytes untouched. Clearing
  // and then adding in one run succeeds and leaves one entry.
  EXPECT_NE(run.output.find("clear them first"), std::string::npos) << run.output;
  EXPECT_EQ(settings.sharedUserDefaults()->dataForKey("PeekletEntries"), platform::bytesFromString("damaged"));
  ASSERT_EQ(mainApp("clear-widget-entries add-widget-entry u1 n1").status, 0);
  EXPECT_EQ(settings.peekletEntries()->size(), 1u);
}

}  // namespace
