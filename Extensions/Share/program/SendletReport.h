// What became of one share, told once the host's run is over: from the sheet (what it saved, which
// shared images it left out, why its note was not sent, and whether the note and its images reached
// the notes server as the store showed them when the post deadline closed the request, else as its
// last sync's answer showed them) and otherwise from the notes store as the run left it.
//
//   share: note saved, synced, 2 images uploaded
//   share: note saved, 1 image, to be sent later by the main app (offline)
//   share: note saved, synced, 1 of 2 images uploaded, the rest to be sent later by the main app (REASON)
//   share: note saved, synced, 2 images uploaded, their media ids to be sent by the next sync (REASON)
//   share: note saved, synced, 2 of 3 images uploaded, the media id of 1 of them to be sent by the next
//          sync, the rest to be sent later by the main app (REASON)
//   share: note saved, synced, 0 of 1 image uploaded, 1 image left out (An image's content file could
//          not be read: REASON)
//   share: note saved, sent, the server's answer to be taken in by the next sync (REASON)
//   share: nothing saved (cancelled)
//
// An image is uploaded once its bytes are on the server; its media id reaches the note on the server
// with an up-sync, the next one of any program when the share's own did not send it. "sent" stands
// for "synced" when the request that carried the note (or its images' media ids) reached the server
// but the store could not take in the answer: the next sync does. Every line of a share that is not
// whole says why (SendletShareLine makes the line).
//
// An image left out of the note is named on stderr: "Sendlet: image FILE left out: REASON". One in the
// note whose stored content could not be read when it was to be uploaded was not sent: it is counted
// with them, and why is said on the line.
//
// Main thread only, after runExtensionHost returned.
#pragma once

#include <iosfwd>

#include "Extensions/Share/program/SendletScript.h"

// The program's exit status when the note was saved but the share is not whole: an image was left
// out, the note or an image waits for the main app to send it, or an image's media id or the
// server's answer to what was sent waits for the next sync.
inline constexpr int kSendletIncompleteExitStatus = 4;

// Prints the share's line on `out` (and left-out images on `err`) and returns the program's exit
// status: 0 for a note saved and sent whole, kSendletIncompleteExitStatus for one saved but not
// whole, 1 when nothing was saved, else the host's own status (timed out, launch failed).
int reportShare(const SendletRequest& request, const SendletScript& script, int hostStatus, std::ostream& out,
                std::ostream& err);
