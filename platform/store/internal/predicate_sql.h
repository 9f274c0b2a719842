// Compiles a resolved predicate to an SQLite boolean expression over the alias t0 of the fetched
// entity's table. Every argument becomes a bound parameter; arrays longer than the inline limit
// become temporary tables that the store fills in chunks, so no statement exceeds SQLite's
// parameter limit. Internal to the store.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/internal/predicate_resolved.h"

namespace platform {

// An SQL identifier in double quotes.
std::string quoteIdentifier(std::string_view name);

struct SqlText {
  std::string text;
  std::vector<Value> parameters;         // bound in order to the ? in `text`
  // Contents of temp."_vell_in_<i>" (one column v): the lists of the compiled predicate, which
  // must outlive this text.
  std::vector<const std::vector<Value>*> lists;
};

// Appends the predicate's expression to `out.text`; arrays of more than `inlineListLimit` values
// go to `out.lists`.
void compilePredicateSql(const predicate::ResolvedNode& node, SqlText& out, std::size_t inlineListLimit);

// The name of the i-th temporary list table.
std::string temporaryListTable(std::size_t index);

}  // namespace platform
