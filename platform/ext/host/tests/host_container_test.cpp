/*
 * Tests how hostAppGroupContainer picks the app-group folder: from an explicit option, from
 * VELL_APP_GROUP_CONTAINER, or from VELL_APP_GROUPS_DIR joined with kVellAppGroupIdentifier. An
 * option also becomes the VELL_APP_GROUP_CONTAINER setting, so appGroupContainer finds the same
 * folder. A named folder that is missing or is a plain file gives a kExtensionHostContainerMissing
 * error that says which source named it, and nothing is created.
 */
#include "platform/ext/host/host_container.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/file_manager.h"
#include "platform/base/settings.h"
#include "platform/base/tests/test_support.h"
#include "platform/ext/host/extension_bundle.h"

namespace platform {
namespace {

using test_support::ScopedEnvironment;
using test_support::TempFolder;

TEST(HostAppGroupContainer, ANamedFolderThatExistsIsTheContainer) {
  TempFolder folder;
  // The group folder is made inside the groups folder so the second half, which goes through
  // VELL_APP_GROUPS_DIR, finds an existing folder; the first half names the temporary folder
  // itself.
  std::filesystem::create_directories(folder / "groups" / kVellAppGroupIdentifier);
  ScopedEnvironment container("VELL_APP_GROUP_CONTAINER", folder.path().string());
  ScopedEnvironment groups("VELL_APP_GROUPS_DIR", std::nullopt);
  EXPECT_EQ(hostAppGroupContainer(std::nullopt).value(), folder.path());

  ScopedEnvironment unset("VELL_APP_GROUP_CONTAINER", std::nullopt);
  ScopedEnvironment groupsSet("VELL_APP_GROUPS_DIR", (folder / "groups").string());
  EXPECT_EQ(hostAppGroupContainer(std::nullopt).value(), folder / "groups" / kVellAppGroupIdentifier);
}

TEST(HostAppGroupContainer, TheOptionWinsOverTheSettingAndBecomesItForTheProcess) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "mine");
  // The setting names "other", which does not exist, so getting "mine" back shows that the option
  // was used instead of the setting.
  ScopedEnvironment container("VELL_APP_GROUP_CONTAINER", (folder / "other").string());
  EXPECT_EQ(hostAppGroupContainer(folder / "mine").value(), folder / "mine");
  // The libraries find the same folder through the setting.
  EXPECT_EQ(settingText("VELL_APP_GROUP_CONTAINER"), (folder / "mine").string());
  EXPECT_EQ(appGroupContainer(kVellAppGroupIdentifier), folder / "mine");
}

TEST(HostAppGroupContainer, AMissingContainerIsToldWithWhatNamesItAndNotMade) {
  TempFolder folder;
  std::ofstream(folder / "file") << "x";
  // Each case gives the option and the two settings (nullopt leaves a setting unset) and a
  // fragment the error message must contain.
  struct Case {
    std::optional<std::string> option, container, groups;
    std::string says;
  } cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, "no app-group container is named: set VELL_APP_GROUP_CONTAINER"},
      {std::nullopt, (folder / "missing").string(), std::nullopt,
       "the app-group container " + (folder / "missing").string() + " (from VELL_APP_GROUP_CONTAINER) does not exist"},
      {(folder / "missing").string(), std::nullopt, std::nullopt,
       "the app-group container " + (folder / "missing").string() + " (from --container) does not exist"},
      {std::nullopt, std::nullopt, (folder / "missing").string(),
       "the app-group container " + (folder / "missing" / kVellAppGroupIdentifier).string() +
           " (from VELL_APP_GROUPS_DIR) does not exist"},
      {std::nullopt, (folder / "file").string(), std::nullopt, "(from VELL_APP_GROUP_CONTAINER) is not a folder"},
  };
  for (const auto& c : cases) {
    ScopedEnvironment container("VELL_APP_GROUP_CONTAINER", c.container);
    ScopedEnvironment groups("VELL_APP_GROUPS_DIR", c.groups);
    // The option is kept as a string in the table and turned into a path only when it is present.
    auto found = hostAppGroupContainer(c.option ? std::optional<std::filesystem::path>(*c.option) : std::nullopt);
    ASSERT_FALSE(found.ok()) << c.says;
    EXPECT_EQ(found.error().code(), kExtensionHostContainerMissing);
    EXPECT_NE(found.error().localizedDescription().find(c.says), std::string::npos)
        << found.error().localizedDescription();
  }
  // No case may create the folder it was told about, even though three of them name "missing".
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

}  // namespace
}  // namespace platform
