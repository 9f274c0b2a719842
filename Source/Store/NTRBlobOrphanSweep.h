// The sweep of orphan blob files: content files, reduced copies and unfinished atomic writes in the
// app-group container that no Blob row names, left by a program that was killed or whose save
// failed, records of media uploads of blobs that are gone, and upload claims left by a killed holder.
// It runs when a store opens.
//
// Only the folders of accounts the store knows are looked at, only regular files are removed, and
// a file is removed only when it is older than kSafeAgeSeconds: a younger one may belong to a save
// still under way in another program (its file is written before its row is saved). The sweep never
// leaves the container: no folder below it is entered through a symbolic link (such a link is
// logged and left), and a file is removed by its name in the folder it was found in. One program
// sweeps at a time (NTRWorkClaim); a program that finds the sweep claimed, or cannot claim it (a
// link at the claims folder), skips it. When the rows cannot be read nothing is removed.
//
// Runs on the context's queue, synchronously.
#pragma once

#include <cstddef>

#include "platform/store/managed_object_context.h"

class NTRBlobStore;

class NTRBlobOrphanSweep {
 public:
  NTRBlobOrphanSweep() = delete;

  static constexpr double kSafeAgeSeconds = 600;

  // Removes the orphans found through `context`'s rows under `blobStore`'s folders and returns how
  // many files went; failures to remove are logged.
  static std::size_t removeOrphanFiles(platform::ManagedObjectContext& context, const NTRBlobStore& blobStore);
};
