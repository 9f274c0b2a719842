// OpenSSL kept for the whole process. By default OpenSSL frees its state in an exit handler, while
// threads that still run as the program exits (a digest on a dispatch queue, a keychain item stored
// by a sign-in that finished late) may be using it: such a call then crashes. Code of this system
// calls keepOpenSSLForTheProcess() before its first use of OpenSSL; the first call made in the
// process, when it comes before anything else started OpenSSL, asks it to keep its state until the
// process ends. Any thread; cheap after the first call.
#pragma once

namespace platform {

void keepOpenSSLForTheProcess();

}  // namespace platform
