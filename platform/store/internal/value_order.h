// How values compare and sort, shared by the in-memory evaluation of predicates and the in-memory
// sorting of fetch results, which must agree with SQLite's: absent first, then numbers (booleans,
// integers, doubles, dates and object keys by value), then strings byte by byte, then binary data
// byte by byte. Internal to the store.
#pragma once

#include "platform/store/value.h"

namespace platform::value_order {

// <0, 0, >0 in SQLite's order.
int compare(const Value& a, const Value& b);

// Equality as SQLite's = sees it for two present values (objects by identity).
bool equal(const Value& a, const Value& b);

}  // namespace platform::value_order
