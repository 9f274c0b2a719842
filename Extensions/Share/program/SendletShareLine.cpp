#include "Extensions/Share/program/SendletShareLine.h"

namespace {

std::string countOfImages(std::size_t count) { return std::to_string(count) + (count == 1 ? " image" : " images"); }

// Which of the uploaded images wait for the sync that sends their media ids.
std::string mediaIdsToSendText(std::size_t toSend, std::size_t uploaded) {
  if (toSend == uploaded) return toSend == 1 ? "its media id" : "their media ids";
  return (toSend == 1 ? "the media id of " : "the media ids of ") + std::to_string(toSend) + " of them";
}

}  // namespace

std::string sendletSavedNoteLine(const SendletSavedNote& saved) {
  const NTRSentNote& note = saved.note;
  std::string line = "share: note saved";
  // Whether a part of the line waits for the main app or the next sync: the reason follows the last.
  bool waits = false;
  if (!note.sent) {
    line += (note.images ? ", " + countOfImages(note.images) : std::string()) + ", to be sent later by the main app";
    waits = true;
  } else {
    // Sent, not synced, while the store has not taken in the server's answer yet.
    line += note.awaitingAnswer ? ", sent" : ", synced";
    // Uploaded: the image's bytes are on the server, whether or not its media id was sent yet.
    const std::size_t uploaded = note.uploaded + note.mediaIdsToSend;
    if (uploaded == note.images) {
      line += note.images ? ", " + countOfImages(note.images) + " uploaded" : std::string();
    } else {
      line += ", " + std::to_string(uploaded) + " of " + countOfImages(note.images) + " uploaded";
    }
    if (note.mediaIdsToSend) {
      line += ", " + mediaIdsToSendText(note.mediaIdsToSend, uploaded) + " to be sent by the next sync";
      waits = true;
    }
    if (uploaded + saved.unreadable < note.images) {
      line += ", the rest to be sent later by the main app";
      waits = true;
    }
  }
  if (note.awaitingAnswer) {
    line += ", the server's answer to be taken in by the next sync";
    waits = true;
  }
  if (waits) line += saved.waitReason;
  if (saved.leftOut)
    line += ", " + countOfImages(saved.leftOut) + " left out" + (saved.unreadable ? saved.unreadableWhy : std::string());
  return line;
}

bool sendletSavedNoteIsWhole(const SendletSavedNote& saved) { return saved.note.isWhole() && saved.leftOut == 0; }
