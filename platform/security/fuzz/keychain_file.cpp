// Feeds arbitrary bytes to the keychain file reader: as a whole file under a fixed key (header,
// nonce and tag checks) and as a decrypted payload (the item parser, which a forged file cannot
// reach without the key but which must hold even so). A payload that parses must encode back to
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/security/keychain_file.h"

namespace {

// The key the seed files were sealed with: bytes 0, 1, 2, ... 31.
platform::keychain_file::Key fuzzKey() {
  platform::keychain_file::Key key;
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const platform::keychain_file::Key key = fuzzKey();
  std::span<const std::uint8_t> input(data, size);
  (void)platform::keychain_file::open(input, key);
  if (auto contents = platform::keychain_file::decodePayload(input)) {
    platform::Bytes again = platform::keychain_file::encodePayload(*contents);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  }
  return 0;
}
