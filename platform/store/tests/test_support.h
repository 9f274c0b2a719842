// Shared pieces of the store's tests: the test model, its class, a scratch folder and helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/run_main_loop.h"
#include "platform/store/managed_object_context.h"
#include "platform/store/object_classes.h"
#include "platform/store/persistent_store_coordinator.h"
#include "platform/store/store_error.h"

namespace platform::store_test {

// Notes with labels, accounts with labels, and a folder whose items deny its deletion.
inline const char* kModelV1 = R"({"entities": [
  {"name": "Account", "class": "", "attributes": [
     {"name": "accountId", "type": "string"}, {"name": "name", "type": "string"}],
   "relationships": [
     {"name": "labels", "destination": "Label", "inverse": "account", "toMany": true, "deleteRule": "nullify"}]},
  {"name": "Label", "attributes": [
     {"name": "labelId", "type": "string"}, {"name": "name", "type": "string"}, {"name": "timeDeleted", "type": "date"}],
   "relationships": [
     {"name": "account", "destination": "Account", "inverse": "labels", "deleteRule": "nullify"}]},
  {"name": "Note", "class": "TestNote", "attributes": [
     {"name": "accountId", "type": "string"}, {"name": "clientId", "type": "string"},
     {"name": "title", "type": "string"}, {"name": "text", "type": "string"},
     {"name": "isArchived", "type": "bool"}, {"name": "sortValue", "type": "integer64"},
     {"name": "count", "type": "integer"}, {"name": "score", "type": "double"},
     {"name": "timeTrashed", "type": "date"}, {"name": "payload", "type": "binary"}],
   "relationships": [
     {"name": "nodeLabels", "destination": "NodeLabel", "inverse": "node", "toMany": true, "deleteRule": "cascade"}],
   "indexes": [["accountId", "sortValue"], ["clientId"]]},
  {"name": "NodeLabel", "attributes": [
     {"name": "labelId", "type": "string"}, {"name": "timeDeleted", "type": "date"}],
   "relationships": [
     {"name": "node", "destination": "Note", "inverse": "nodeLabels"}]},
  {"name": "Folder", "attributes": [{"name": "name", "type": "string"}],
   "relationships": [
     {"name": "items", "destination": "Item", "inverse": "folder", "toMany": true, "deleteRule": "deny"}]},
  {"name": "Item", "attributes": [{"name": "name", "type": "string"}],
   "relationships": [{"name": "folder", "destination": "Folder", "inverse": "items"}]}
]})";

// Version 2: a new attribute and index on Note and a new entity.
inline std::string modelV2() {
  // Builds the version-2 model by editing the version-1 JSON text in three places. Each anchor
  // must match kModelV1 character for character; if one is not found, find returns npos and
  // replace throws std::out_of_range.
  std::string text = kModelV1;
  // This anchor closes Note's attribute list, so "color" is added as Note's last attribute.
  const std::string anchor = R"({"name": "payload", "type": "binary"}])";
  text.replace(text.find(anchor), anchor.size(),
               R"({"name": "payload", "type": "binary"}, {"name": "color", "type": "string"}])");
  // Note's index list is matched whole and rewritten with a third index on color after the two
  // existing ones.
  const std::string indexes = R"("indexes": [["accountId", "sortValue"], ["clientId"]]})";
  text.replace(text.find(indexes), indexes.size(),
               R"("indexes": [["accountId", "sortValue"], ["clientId"], ["color"]]})");
  // rfind finds the last "\n]}", the end of the entities array, so Sharee is appended after Item
  // as the final entity.
  const std::string last = "\n]}";
  text.replace(text.rfind(last), last.size(),
               ",\n  {\"name\": \"Sharee\", \"attributes\": [{\"name\": \"email\", \"type\": \"string\"}]}\n]}");
  return text;
}

// The class of Note objects, with a member that is not stored.
class TestNote : public ManagedObject {
 public:
  std::vector<std::string> scratch;
  std::optional<std::string> title() const { return stringValue("title"); }
  void setTitle(std::string title) { setValue("title", std::move(title)); }
};

// Parses a model (version 1 by default) named TestModel. TestNote is registered before the first
// parse because the Note entity names "TestNote" as its class.
inline std::shared_ptr<const ManagedObjectModel> loadModel(const std::string& json = kModelV1) {
  // A function-local static is initialised once per process, so later calls skip the registration.
  static const bool registered = [] {
    registerManagedObjectClass<TestNote>("TestNote");
    return true;
  }();
  (void)registered;
  auto model = ManagedObjectModel::parse(json, "TestModel");
  // ADD_FAILURE is non-fatal: the test is marked failed but keeps running.
  if (!model) ADD_FAILURE() << model.error().description();
  return *model;
}

// A folder of its own per test, removed afterwards.
class ScratchFolder {
 public:
  // The folder name joins the process id, the suite and the test name, so each test and each
  // concurrent process gets its own folder. For example, process 4121 running Fetch.Sorts uses
  // store_test_4121_Fetch_Sorts under the temp directory.
  ScratchFolder() {
    // test is dereferenced, so a ScratchFolder may only be made while a test is running.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("store_test_" + std::to_string(::getpid()) + "_" + test->test_suite_name() + "_" + test->name());
    // Clears anything left by an earlier run with the same process id and test name, so every test
    // starts empty.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  // Removes the folder together with any store files the test created inside it.
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  // Joins a file name onto the folder, e.g. folder / "notes.sqlite".
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Makes a coordinator with the given model, or loadModel() when none is given, and adds a SQLite
// store at path. A failure to add the store is recorded as a non-fatal test failure, and the
// coordinator is returned either way.
inline std::shared_ptr<PersistentStoreCoordinator> openStore(const std::filesystem::path& path,
                                                             std::shared_ptr<const ManagedObjectModel> model = nullptr,
                                                             StoreOptions options = {}) {
  auto coordinator = PersistentStoreCoordinator::make(model ? std::move(model) : loadModel());
  auto store = coordinator->addSqliteStore(path, options);
  if (!store) ADD_FAILURE() << store.error().description();
  return coordinator;
}

// Runs the sqlite3 command-line tool on a store file and returns what it prints.
inline std::string sqliteCli(const std::filesystem::path& path, const std::string& sql) {
  // The path sits in single quotes and the SQL in double quotes on the shell line, so SQL passed
  // here should write its string literals with single quotes. 2>&1 makes sqlite3's error messages
  // part of the returned text.
  const std::string command = "sqlite3 -batch '" + path.string() + "' \"" + sql + "\" 2>&1";
  std::string out;
  // If popen fails, the result is the empty string. Otherwise the output is read in chunks of up
  // to 4096 bytes until fread returns 0.
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// Leaving out the predicate or the sorts leaves those fields of the request empty.
inline FetchRequest request(std::string entity, std::optional<Predicate> predicate = std::nullopt,
                            std::vector<SortDescriptor> sorts = {}) {
  FetchRequest out(std::move(entity));
  out.predicate = std::move(predicate);
  out.sortDescriptors = std::move(sorts);
  return out;
}

// On a parse error, records a non-fatal failure and returns Predicate::truePredicate() in its
// place, so the caller still gets a Predicate.
inline Predicate parsed(std::string_view format, std::vector<PredicateArgument> arguments = {}) {
  auto predicate = Predicate::parse(format, std::move(arguments));
  if (!predicate) {
    ADD_FAILURE() << predicate.error().description();
    return Predicate::truePredicate();
  }
  return *predicate;
}

// The values of one string attribute over fetched objects, in order.
inline std::vector<std::string> strings(const std::vector<std::shared_ptr<ManagedObject>>& objects,
                                        const std::string& key) {
  std::vector<std::string> out;
  // Absent values appear as "<nil>", so expectations can tell an unset value from "". Titles "b",
  // unset and "a" give {"b", "<nil>", "a"}.
  for (const auto& object : objects) out.push_back(object->stringValue(key).value_or("<nil>"));
  return out;
}

// A failed fetch records a non-fatal failure and yields an empty vector. Apart from the failure
// mark, it looks the same as a fetch that matched nothing.
inline std::vector<std::shared_ptr<ManagedObject>> fetchAll(ManagedObjectContext& context, const FetchRequest& request) {
  auto objects = context.executeFetchRequest(request);
  if (!objects) {
    ADD_FAILURE() << objects.error().description();
    return {};
  }
  return *objects;
}

}  // namespace platform::store_test
