/*
 * Tests how object models are loaded and checked: from a .momd folder whose VersionInfo.json names
 * the current version file, from that folder inside a bundle, and straight from JSON text. Every
 * load failure is expected to be an InvalidModel error of the store domain. The last test checks
 * that the version hash follows only the storage a model describes, not its class names, delete
 * rules or attribute order.
 */
#include "platform/base/bundle.h"
#include "platform/base/file_io.h"
#include "platform/store/tests/test_support.h"

namespace platform::store_test {
namespace {

void writeText(const std::filesystem::path& path, const std::string& text) {
  // Parent folders are made first so any nested path can be written; the ASSERT only returns from
  // this helper.
  std::filesystem::create_directories(path.parent_path());
  ASSERT_TRUE(writeFileAtomically(path, bytesFromString(text)));
}

TEST(ObjectModelTest, LoadsTheCurrentVersionOfAModelFolder) {
  ScratchFolder folder;
  const auto momd = folder / "TestModel.momd";
  // The folder holds two versions, and this file picks the second, so the test shows that the
  // named version is the one loaded rather than the first file found.
  writeText(momd / "VersionInfo.json", R"({"currentVersion": "TestModel 2"})");
  writeText(momd / "TestModel.mom", kModelV1);
  writeText(momd / "TestModel 2.mom", modelV2());
  auto model = ManagedObjectModel::loadFromFolder(momd);
  ASSERT_TRUE(model) << model.error().description();
  EXPECT_EQ((*model)->versionName(), "TestModel 2");
  ASSERT_NE((*model)->entity("Sharee"), nullptr);
  const auto* note = (*model)->entity("Note");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->className(), "TestNote");
  EXPECT_EQ(note->property("sortValue")->attributeType, AttributeType::Integer64);
  EXPECT_EQ(note->property("nodeLabels")->inverse, (*model)->entity("NodeLabel")->property("node"));
  EXPECT_EQ(note->property("nodeLabels")->deleteRule, DeleteRule::Cascade);
  // The model loaded from the folder matches the same text parsed directly, so nothing in the
  // folder changed its storage.
  EXPECT_EQ((*model)->versionHash(), loadModel(modelV2())->versionHash());
}

TEST(ObjectModelTest, LoadsFromAResourceFolderInABundle) {
  ScratchFolder folder;
  const auto root = folder / "Test.appex";
  writeText(root / "Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>test.store</string></dict></plist>)");
  writeText(root / "TestModel.momd" / "VersionInfo.json", R"({"currentVersion": "TestModel"})");
  writeText(root / "TestModel.momd" / "TestModel.mom", kModelV1);
  auto bundle = Bundle::bundleAtPath(root);
  ASSERT_NE(bundle, nullptr);
  auto model = ManagedObjectModel::loadFromBundle(*bundle, "TestModel");
  ASSERT_TRUE(model) << model.error().description();
  EXPECT_EQ((*model)->versionHash(), loadModel()->versionHash());
  // A name with no folder in the bundle is a model error.
  auto missing = ManagedObjectModel::loadFromBundle(*bundle, "VellModel", "momd");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code(), static_cast<std::int64_t>(StoreErrorCode::InvalidModel));
}

TEST(ObjectModelTest, LoadFailuresAreErrors) {
  ScratchFolder folder;
  const auto momd = folder / "Bad.momd";
  // Each call reloads the same folder; the steps below fix one problem at a time, so each call
  // reaches the next failure.
  const auto expectInvalid = [&](const std::string& what) {
    auto model = ManagedObjectModel::loadFromFolder(momd);
    ASSERT_FALSE(model) << what;
    EXPECT_EQ(model.error().domain(), kStoreErrorDomain);
    EXPECT_EQ(model.error().code(), static_cast<std::int64_t>(StoreErrorCode::InvalidModel)) << what;
  };
  expectInvalid("no folder");
  std::filesystem::create_directories(momd);
  expectInvalid("no VersionInfo.json");
  writeText(momd / "VersionInfo.json", "{not json");
  expectInvalid("malformed VersionInfo.json");
  // The relative name points outside the folder to a file that does exist (written on the next
  // line), so the refusal comes from the path and not from a missing file.
  writeText(momd / "VersionInfo.json", R"({"currentVersion": "../TestModel"})");
  writeText(folder / "TestModel.mom", kModelV1);
  expectInvalid("a version outside the folder");
  writeText(momd / "VersionInfo.json", R"({"currentVersion": "Missing"})");
  expectInvalid("a missing version file");
}

TEST(ObjectModelTest, InconsistentModelsAreRefused) {
  // Each case is a small model broken in one way; among the relationship cases, pairs that are
  // both to-one or both to-many are refused.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"not JSON", "{"},
      {"no entities", "{}"},
      {"unknown top-level key", R"({"entities": [], "extra": 1})"},
      {"unknown entity key", R"({"entities": [{"name": "A", "atributes": []}]})"},
      {"entity without name", R"({"entities": [{"attributes": []}]})"},
      {"reserved name", R"({"entities": [{"name": "_A"}]})"},
      {"quote in a name", R"({"entities": [{"name": "A\"B"}]})"},
      {"entity twice", R"({"entities": [{"name": "A"}, {"name": "A"}]})"},
      {"unknown type", R"({"entities": [{"name": "A", "attributes": [{"name": "x", "type": "float"}]}]})"},
      {"property twice", R"({"entities": [{"name": "A", "attributes": [{"name": "x", "type": "string"},
                                                                      {"name": "x", "type": "bool"}]}]})"},
      {"unknown destination", R"({"entities": [{"name": "A", "relationships": [
          {"name": "b", "destination": "B", "inverse": "a"}]}]})"},
      {"missing inverse", R"({"entities": [{"name": "A", "relationships": [
          {"name": "b", "destination": "B", "inverse": "a"}]}, {"name": "B"}]})"},
      {"one-to-one", R"({"entities": [{"name": "A", "relationships": [
          {"name": "b", "destination": "B", "inverse": "a"}]},
          {"name": "B", "relationships": [{"name": "a", "destination": "A", "inverse": "b"}]}]})"},
      {"many-to-many", R"({"entities": [{"name": "A", "relationships": [
          {"name": "b", "destination": "B", "inverse": "a", "toMany": true}]},
          {"name": "B", "relationships": [{"name": "a", "destination": "A", "inverse": "b", "toMany": true}]}]})"},
      {"unknown delete rule", R"({"entities": [{"name": "A", "relationships": [
          {"name": "b", "destination": "B", "inverse": "a", "toMany": true, "deleteRule": "explode"}]},
          {"name": "B", "relationships": [{"name": "a", "destination": "A", "inverse": "b"}]}]})"},
      {"index of an unknown property", R"({"entities": [{"name": "A", "indexes": [["x"]]}]})"},
      {"empty index", R"({"entities": [{"name": "A", "attributes": [{"name": "x", "type": "string"}], "indexes": [[]]}]})"},
  };
  for (const auto& [what, json] : cases) {
    auto model = ManagedObjectModel::parse(json);
    ASSERT_FALSE(model) << what;
    EXPECT_EQ(model.error().code(), static_cast<std::int64_t>(StoreErrorCode::InvalidModel)) << what;
  }
}

TEST(ObjectModelTest, TheVersionHashFollowsTheStorageOnly) {
  const auto base = loadModel();
  // Another class and delete rule, and attributes in another order: the same storage.
  std::string same = kModelV1;
  // The length 10 is that of "TestNote" with its quotes, so only the class name changes.
  same.replace(same.find("\"TestNote\""), 10, "\"OtherNote\"");
  // Both strings are 23 characters long (the padding spaces make up the gap), so only the rule
  // changes.
  same.replace(same.find(R"("deleteRule": "cascade")"), 23, R"("deleteRule": "deny"   )");
  const std::string pair = R"({"name": "accountId", "type": "string"}, {"name": "clientId", "type": "string"})";
  // Swaps two adjacent attributes, which must not change the hash.
  same.replace(same.find(pair), pair.size(), R"({"name": "clientId", "type": "string"}, {"name": "accountId", "type": "string"})");
  const auto reordered = loadModel(same);
  EXPECT_EQ(reordered->versionHash(), base->versionHash());
  EXPECT_EQ(reordered->entityVersionHashes(), base->entityVersionHashes());

  const auto changed = loadModel(modelV2());
  EXPECT_NE(changed->versionHash(), base->versionHash());
  // modelV2 changes Note's storage but leaves Label alone, so only Note's entity hash differs.
  EXPECT_NE(changed->entity("Note")->versionHash(), base->entity("Note")->versionHash());
  EXPECT_EQ(changed->entity("Label")->versionHash(), base->entity("Label")->versionHash());
  // The test fixes the hash length at 32.
  EXPECT_EQ(base->versionHash().size(), 32u);
}

}  // namespace
}  // namespace platform::store_test
