// The class resolver of JSON-RPC objects: the kind comes from the process-wide kind registry
// instead of a kind map, then the surrogates apply. Objects built by the shared accessors from a
// JRCObject's JSON so get the JSON-RPC client's classes. Immutable; safe to share between threads.
#pragma once

#include <memory>

#include "jsonrpc_client/JRCObject.h"
#include "rest_client/objects/JRCRObjectClassResolver.h"

class JRCKindRegistryResolver : public JRCRObjectClassResolver {
 public:
  explicit JRCKindRegistryResolver(JRCSurrogates surrogates);

  // The default class, or the registered class of the dictionary's kind when there is no default
  // class or it lets the kind decide; none when neither gives a class; then its surrogate.
  const JRCRClass* classForJSON(const platform::json::Value& json, const JRCRClass* defaultClass) const override;
};

// The resolver for a table of surrogates (also for an empty one, so that kinds are looked up).
std::shared_ptr<JRCKindRegistryResolver> JRCResolverForSurrogates(const JRCSurrogates& surrogates);
