/*
 * Builds a store-domain error whose code is the enum's integer value and whose user info holds the
 * description.
 */
#include "platform/store/store_error.h"

namespace platform {

Error storeError(StoreErrorCode code, std::string description) {
  return Error::withDescription(kStoreErrorDomain, static_cast<std::int64_t>(code), std::move(description));
}

}  // namespace platform
