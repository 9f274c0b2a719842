/*
 * Wraps a SQLite connection and its prepared statements. SqliteConnection::open opens the file
 * with extended result codes and turns failures into store errors that carry the SQLite code,
 * message and path. prepare either hands out a statement held in a cache keyed by SQL text, or a
 * new statement the returned SqliteStatement finalizes itself. A cached statement is reset and
 * unbound when its SqliteStatement is destroyed, so the next prepare of the same SQL gets it ready
 * to bind. Clearing the cache finalizes every cached statement, so no SqliteStatement may still
 * hold one then.
 */
#include "platform/store/internal/sqlite_connection.h"


namespace platform {

namespace {
// When the cache reaches this size it is emptied completely rather than evicting single entries.
constexpr std::size_t kMaxCachedStatements = 256;
}

SqliteStatement::~SqliteStatement() {
  if (!statement_) return;
  if (owned_) {
    sqlite3_finalize(statement_);
  } else {
    // A cached statement stays alive for reuse; the reset and clear_bindings prepare it for the
    // next prepare of the same SQL.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
}

void SqliteStatement::bind(int index, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Absent: sqlite3_bind_null(statement_, index); return;
    case Value::Kind::String: bindText(index, *value.string()); return;
    case Value::Kind::Bool: sqlite3_bind_int64(statement_, index, *value.boolean() ? 1 : 0); return;
    case Value::Kind::Integer: sqlite3_bind_int64(statement_, index, *value.integer()); return;
    case Value::Kind::Double: sqlite3_bind_double(statement_, index, *value.real()); return;
    // Dates are stored as a real number of seconds since 1970.
    case Value::Kind::Date: sqlite3_bind_double(statement_, index, value.date()->secondsSince1970()); return;
    case Value::Kind::Binary: {
      const auto& bytes = *value.bytes();
      // A null pointer would bind NULL; empty data is an empty blob.
      if (bytes.empty()) sqlite3_bind_zeroblob(statement_, index, 0);
      else sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_STATIC);
      return;
    }
    case Value::Kind::Object:
      // An object with no primary key binds -1.
      sqlite3_bind_int64(statement_, index, value.object()->primaryKey().value_or(-1));
      return;
  }
}

std::string SqliteStatement::textColumn(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // A NULL column reads as an empty string.
  if (!text) return {};
  // The byte count keeps embedded NUL bytes; it is read after sqlite3_column_text so it counts the
  // text form.
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

Expected<std::unique_ptr<SqliteConnection>> SqliteConnection::open(const std::filesystem::path& path, int flags) {
  sqlite3* db = nullptr;
  const int result = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (result != SQLITE_OK) {
    // db can be null when SQLite could not allocate a handle, so only the result code can describe
    // the error.
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    const int extended = db ? sqlite3_extended_errcode(db) : result;
    // A handle is closed even when opening failed; closing a null handle does nothing.
    sqlite3_close_v2(db);
    std::error_code ec;
    // A failure counts as a missing store only when creation was not requested and the file does
    // not exist; an error while checking counts as missing.
    const bool missing = !(flags & SQLITE_OPEN_CREATE) && !std::filesystem::exists(path, ec);
    auto error = storeError(missing ? StoreErrorCode::StoreMissing : StoreErrorCode::StoreFailed,
                            (missing ? "No store file at " : "Cannot open the store at ") + path.string() + ": " + message);
    error.mutableUserInfo()[kSQLiteErrorCodeKey] = extended;
    error.mutableUserInfo()[kSQLiteErrorMessageKey] = message;
    error.mutableUserInfo()[kStorePathKey] = path.string();
    return error;
  }
  // With extended codes on, later error() calls get the detailed code, whose low byte is still the
  // primary code.
  sqlite3_extended_result_codes(db, 1);
  return std::unique_ptr<SqliteConnection>(new SqliteConnection(db, path));
}

SqliteConnection::~SqliteConnection() {
  clearStatementCache();
  sqlite3_close_v2(db_);
}

void SqliteConnection::clearStatementCache() {
  for (auto& [sql, statement] : cache_) sqlite3_finalize(statement);
  cache_.clear();
}

Error SqliteConnection::error(StoreErrorCode code, const std::string& what) const {
  return error(code, what, sqlite3_extended_errcode(db_));
}

Error SqliteConnection::error(StoreErrorCode code, const std::string& what, int result) const {
  std::string message = sqlite3_errmsg(db_);
  // sqlite3_errmsg may report "not an error" when the handle's last call succeeded, so the text
  // for result is used instead.
  if (message.empty() || message == "not an error") message = sqlite3_errstr(result);
  // A file that is not a database shows up on the first read.
  if ((result & 0xff) == SQLITE_NOTADB || (result & 0xff) == SQLITE_CORRUPT) code = StoreErrorCode::StoreCorrupt;
  auto out = storeError(code, what + ": " + message);
  out.mutableUserInfo()[kSQLiteErrorCodeKey] = result;
  out.mutableUserInfo()[kSQLiteErrorMessageKey] = message;
  out.mutableUserInfo()[kStorePathKey] = path_.string();
  return out;
}

Expected<void> SqliteConnection::exec(const std::string& sql) {
  char* message = nullptr;
  const int result = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  // SQLite's message is freed unused; error() reads the handle's message instead.
  sqlite3_free(message);
  if (result != SQLITE_OK) return error(StoreErrorCode::StoreFailed, "SQLite failed", result);
  return {};
}

Expected<SqliteStatement> SqliteConnection::prepare(const std::string& sql, bool cache) {
  if (cache) {
    auto it = cache_.find(sql);
    // The cached statement is passed with owned false, so the SqliteStatement resets it rather
    // than finalizing it.
    if (it != cache_.end()) return SqliteStatement(it->second, false);
  }
  sqlite3_stmt* statement = nullptr;
  const int result = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                        cache ? SQLITE_PREPARE_PERSISTENT : 0, &statement, nullptr);
  if (result != SQLITE_OK) return error(StoreErrorCode::StoreFailed, "SQLite could not prepare a statement", result);
  if (!cache) return SqliteStatement(statement, true);
  // Clearing before the insert keeps the cache at no more than kMaxCachedStatements entries.
  if (cache_.size() >= kMaxCachedStatements) clearStatementCache();
  cache_.emplace(sql, statement);
  return SqliteStatement(statement, false);
}

Expected<void> SqliteConnection::run(SqliteStatement& statement) {
  int result;
  // Steps until SQLITE_DONE, discarding any rows; any other result becomes a StoreFailed error.
  while ((result = statement.step()) == SQLITE_ROW) {
  }
  if (result != SQLITE_DONE) return error(StoreErrorCode::StoreFailed, "SQLite failed", result);
  return {};
}

}  // namespace platform
