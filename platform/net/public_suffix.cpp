// The public suffix list over libpsl; its context is loaded once and only read afterwards.
#include "platform/net/internal/public_suffix.h"

#include <libpsl.h>

namespace platform::detail {
namespace {

const psl_ctx_t* suffixList() {
  // psl_latest picks the newer of the system's list and the built-in one; psl_builtin is the
  // fallback when the system's file cannot be read.
  static const psl_ctx_t* list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest ? latest : psl_builtin();
  }();
  return list;
}

}  // namespace

bool isPublicSuffix(std::string_view domain) {
  const psl_ctx_t* list = suffixList();
  if (!list || domain.empty()) return false;
  const std::string name(domain);
  return psl_is_public_suffix2(list, name.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

std::string registrableDomain(std::string_view host) {
  const psl_ctx_t* list = suffixList();
  const std::string name(host);
  const char* registrable = list ? psl_registrable_domain(list, name.c_str()) : nullptr;
  return registrable ? std::string(registrable) : name;
}

}  // namespace platform::detail
