// A thin RAII layer over one SQLite connection: prepared statements (cached by their SQL), value
// binding and reading, and errors as platform::Error. Not thread-safe: the store guards it.
// Internal to the store.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/base/error.h"
#include "platform/store/store_error.h"
#include "platform/store/value.h"

namespace platform {

struct PropertyDescription;

class SqliteStatement {
 public:
  SqliteStatement(sqlite3_stmt* statement, bool owned) : statement_(statement), owned_(owned) {}
  SqliteStatement(SqliteStatement&& other) noexcept
      : statement_(std::exchange(other.statement_, nullptr)), owned_(other.owned_) {}
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  ~SqliteStatement();  // cached statements are reset for their next use, others finalized

  // Binds a value by SQLite's 1-based index. The value must outlive the statement's use. Objects
  // bind as their primary key, unsaved ones as -1, which no row has.
  void bind(int index, const Value& value);
  void bindInteger(int index, std::int64_t number) { sqlite3_bind_int64(statement_, index, number); }
  void bindText(int index, std::string_view text) {
    sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return sqlite3_step(statement_); }
  // Makes the statement ready to run again; its bindings stay until they are replaced.
  void reset() { sqlite3_reset(statement_); }

  std::int64_t integerColumn(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string textColumn(int column) const;
  int columnType(int column) const { return sqlite3_column_type(statement_, column); }

  sqlite3_stmt* handle() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
  bool owned_;
};

class SqliteConnection {
 public:
  // Opens with the given SQLITE_OPEN_* flags. A missing file under flags without SQLITE_OPEN_CREATE
  // is StoreMissing.
  static Expected<std::unique_ptr<SqliteConnection>> open(const std::filesystem::path& path, int flags);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  sqlite3* handle() const { return db_; }
  const std::filesystem::path& path() const { return path_; }

  // Runs statements without results.
  Expected<void> exec(const std::string& sql);
  // A prepared statement; with `cache`, kept for the next use of the same SQL.
  Expected<SqliteStatement> prepare(const std::string& sql, bool cache = true);
  // Steps a statement to its end.
  Expected<void> run(SqliteStatement& statement);

  // An error of the given code carrying SQLite's current error of this connection.
  Error error(StoreErrorCode code, const std::string& what) const;
  Error error(StoreErrorCode code, const std::string& what, int result) const;

  void clearStatementCache();

 private:
  SqliteConnection(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
  sqlite3* db_;
  std::filesystem::path path_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace platform
