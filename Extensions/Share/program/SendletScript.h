// What the Sendlet program does besides hosting: the share request built from its command line, and
// the user it plays once the sheet is on screen (choosing an account and labels, typing, Post or
// Cancel) while it writes pictures of the sheet, the pickers and the HUD message as they appear.
//
// Main thread only (the host runs the script on it).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/ext/host/extension_host.h"
#include "platform/ext/host/extension_item.h"

struct SendletRequest {
  std::optional<std::string> url;
  std::optional<std::string> title;
  std::optional<std::string> text;
  std::vector<std::filesystem::path> images;

  // One input item: the title and text, the web address and one file attachment per image. A URL
  // that does not parse is an error.
  platform::Expected<std::vector<platform::ExtensionItem>> inputItems() const;
};

struct SendletScript {
  enum class Ending { None, Post, Cancel };

  std::optional<std::string> account;
  std::vector<std::string> labels;
  std::optional<std::string> typed;
  Ending ending = Ending::None;
  std::optional<std::filesystem::path> pictureFolder;

  void play(platform::ExtensionHostSession& session);

 private:
  void picture(platform::ExtensionHostSession& session, const std::string& name);
};
