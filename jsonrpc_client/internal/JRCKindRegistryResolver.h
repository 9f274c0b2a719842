// The class resolver of JSON-RPC objects: the kind comes from the process-wide kind registry
// instead of a kind map, then the surrogates apply. Objects built by the shared accessors from a
// JRCObject's JSON so get the JSON-RPC client's classes. Immutable; safe to share between threads.
#pragma once

#include <memory>
#include <string_view>

#include "jsonrpc_client/JRCObject.h"
#include "rest_client/objects/JRCRObjectClassResolver.h"

class JRCKindRegistryResolver : public JRCRObjectClassResolver {
 public:
  explicit JRCKindRegistryResolver(JRCSurrogates surrogates);

  // The class registered for the kind.
  const JRCRClass* classForKind(std::string_view kind) const override;
};

// The resolver for a table of surrogates (also for an empty one, so that kinds are looked up).
std::shared_ptr<JRCKindRegistryResolver> JRCResolverForSurrogates(const JRCSurrogates& surrogates);
