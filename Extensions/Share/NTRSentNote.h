// What of a shared note the notes server holds, as a store says: whether the note and its text (its
// list items) were sent, each with its server id and nothing of it left to send, and how many of
// its images have their media id on the server (a media id, nothing left to send); and whether
// something of it that had reached the server is due to be sent again (a merge kept this device's
// copy over the server's: the note or its text with a server id, an image with its media id).
// Main thread, on objects of the main context.
#pragma once

#include <cstddef>

class NTRTopLevelNode;

struct NTRSentNote {
  bool sent = false;
  std::size_t images = 0;
  std::size_t uploaded = 0;
  bool sendAgain = false;

  bool isWhole() const { return sent && uploaded == images; }
  static NTRSentNote of(const NTRTopLevelNode& note);
};
