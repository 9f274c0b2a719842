// Notes for the stand-in main app: adds a note, with list items and images, to an account of the
// notes store, made as the device makes a note, so that tests and the demo can prepare the notes
// the extensions then read and sync.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"

namespace mainapp {

struct AddNoteRequest {
  std::string accountId;
  std::string clientId;
  std::string title;
  std::vector<std::string> items;       // texts, first on top
  std::vector<std::string> imageFiles;  // JPEG or PNG files, first on top
};

// Reads "add-note ACCOUNT CLIENT_ID TITLE [--item TEXT]... [--image FILE]..." from args[i] on and
// moves `i` past it; nothing when the arguments do not fit.
std::optional<AddNoteRequest> parseAddNote(const std::vector<std::string>& args, std::size_t& i);

// Adds the note to the store in the container (which must exist, with the account in it) and
// saves: a "NOTE" with one item (empty when none is given), or a "LIST" with two or more; one gap
// above the account's top note; each image an "IMAGE" blob whose content the blob store writes.
// The note, its items and blobs are dirty, waiting to be sent. Fails, adding nothing, for a client
// id already there, an image that is not a JPEG or PNG file, or content that cannot be written.
platform::Expected<std::string> addNote(const AddNoteRequest& request);

}  // namespace mainapp
