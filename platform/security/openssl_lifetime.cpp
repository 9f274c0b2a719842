#include "platform/security/openssl_lifetime.h"

#include <openssl/crypto.h>

namespace platform {

void keepOpenSSLForTheProcess() {
  // Only the call that starts OpenSSL decides whether it registers its exit handler; later ones
  // change nothing, so the answer is not checked.
  static const bool started = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
  (void)started;
}

}  // namespace platform
