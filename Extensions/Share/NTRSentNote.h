// What of a shared note the notes server holds, as a store says: whether the note and its text (its
// list items) were sent, each with its server id and nothing of it left to send, and how many of
// its images have their media id on the server (a media id, nothing left to send), and how many
// have their bytes on the server but their media id still to be sent by an up-sync (a media id, due
// to be sent); and whether something of it that had reached the server is due to be sent again (a
// merge kept this device's copy over the server's: the note or its text with a server id, an image
// with its media id).
//
// Nodes a request carried to the server whose answer could not be merged (`sentAwaitingAnswer`, by
// client id) count as sent, and an image among them as uploaded once it has its media id: the
// server holds them, and only its answer is left to take in.
// Main thread, on objects of the main context.
#pragma once

#include <cstddef>
#include <set>
#include <string>

class NTRTopLevelNode;

struct NTRSentNote {
  bool sent = false;
  std::size_t images = 0;
  std::size_t uploaded = 0;
  // Uploaded images whose media id the notes server has not been sent yet: the next up-sync of any
  // program sends it. Not counted in `uploaded`; an image with a media id that is due again after a
  // merge kept this device's copy is counted here too (its media id goes with the next sync).
  std::size_t mediaIdsToSend = 0;
  bool sendAgain = false;
  // Something of the note counts as sent only because its request reached the server: the store
  // has not taken in the answer yet.
  bool awaitingAnswer = false;

  bool isWhole() const { return sent && uploaded == images && !awaitingAnswer; }
  static NTRSentNote of(const NTRTopLevelNode& note, const std::set<std::string>& sentAwaitingAnswer = {});
};
