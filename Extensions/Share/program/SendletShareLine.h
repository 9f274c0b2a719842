// The share's line for a note it saved, made from what the notes server holds of the note (an
// NTRSentNote reading) and what the share knows of its images; SendletReport gathers those. Its
// forms are listed in SendletReport.h.
//
// An image counts as uploaded once its bytes are on the server (it has a media id). One whose
// media id no up-sync has sent yet is told apart: "its media id" / "their media ids" / "the media
// ids of N of them" "to be sent by the next sync". An image neither uploaded nor unreadable is "the
// rest", sent later by the main app.
#pragma once

#include <cstddef>
#include <string>

#include "Extensions/Share/NTRSentNote.h"

struct SendletSavedNote {
  NTRSentNote note;
  // Of the note's images, those whose stored content could not be read for their upload (never
  // uploaded, and the main app cannot send them either), with " (REASON)" for them.
  std::size_t unreadable = 0;
  std::string unreadableWhy;
  // Shared images that are not on the server and never will be from this note: left out of the
  // note (named on stderr, or still loading at the deadline) and the unreadable ones.
  std::size_t leftOut = 0;
  // " (REASON)": why something waits for the main app or the next sync; said once, after the last
  // part of the line that waits.
  std::string waitReason;
};

// "share: note saved, ..." without its line end.
std::string sendletSavedNoteLine(const SendletSavedNote& saved);

// Whether the note, its text and every image reached the server whole, nothing left out.
bool sendletSavedNoteIsWhole(const SendletSavedNote& saved);
