#include "platform/store/internal/value_order.h"

#include <algorithm>
#include <cstring>

namespace platform::value_order {

namespace {

int rank(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Absent: return 0;
    case Value::Kind::Bool:
    case Value::Kind::Integer:
    case Value::Kind::Double:
    case Value::Kind::Date:
    case Value::Kind::Object: return 1;
    case Value::Kind::String: return 2;
    case Value::Kind::Binary: return 3;
  }
  return 0;
}

bool isInteger(const Value& value, std::int64_t& out) {
  if (const auto* i = value.integer()) return out = *i, true;
  if (const auto* b = value.boolean()) return out = *b ? 1 : 0, true;
  if (const auto* o = value.object()) {
    // Unsaved objects have no key; the store binds them as -1, which no row has.
    out = o->primaryKey().value_or(-1);
    return true;
  }
  return false;
}

long double asLongDouble(const Value& value) {
  std::int64_t integer = 0;
  if (isInteger(value, integer)) return static_cast<long double>(integer);
  if (const auto* d = value.real()) return *d;
  if (const auto* date = value.date()) return date->secondsSince1970();
  return 0;
}

template <class T>
int threeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int compareBytes(const unsigned char* a, std::size_t aSize, const unsigned char* b, std::size_t bSize) {
  // Empty data may have no buffer at all; memcmp must not see a null pointer.
  if (const auto common = std::min(aSize, bSize); common > 0)
    if (const int c = std::memcmp(a, b, common); c != 0) return c < 0 ? -1 : 1;
  return threeWay(aSize, bSize);
}

}  // namespace

int compare(const Value& a, const Value& b) {
  const int ra = rank(a), rb = rank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  switch (ra) {
    case 0: return 0;
    case 1: {
      std::int64_t x = 0, y = 0;
      if (isInteger(a, x) && isInteger(b, y)) return threeWay(x, y);
      // long double holds every int64 and every double exactly, as SQLite's comparison does.
      return threeWay(asLongDouble(a), asLongDouble(b));
    }
    case 2: {
      const auto& x = *a.string();
      const auto& y = *b.string();
      return compareBytes(reinterpret_cast<const unsigned char*>(x.data()), x.size(),
                          reinterpret_cast<const unsigned char*>(y.data()), y.size());
    }
    default: {
      const auto& x = *a.bytes();
      const auto& y = *b.bytes();
      return compareBytes(x.data(), x.size(), y.data(), y.size());
    }
  }
}

bool equal(const Value& a, const Value& b) {
  if (a.object() && b.object()) return *a.object() == *b.object();
  if (a.object() || b.object()) {
    // An object never equals a plain number.
    return false;
  }
  return compare(a, b) == 0;
}

}  // namespace platform::value_order
