// What the Sendlet program does besides hosting: the share request built from its command line, and
// the user it plays once the sheet is on screen (choosing an account and labels, typing, Post or
// Cancel) while it writes pictures of the sheet, the pickers and the HUD message as they appear.
//
// Main thread only (the host runs the script on it).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/ext/host/extension_host.h"
#include "platform/ext/host/extension_item.h"

class NTRComposeServiceViewController;

struct SendletRequest {
  std::optional<std::string> url;
  std::optional<std::string> title;
  std::optional<std::string> text;
  std::vector<std::filesystem::path> images;

  // One input item: the title and text, the web address and one attachment per image. Each image
  // is offered as an image whatever its file's name says, so that a file that is none is read,
  // refused and named rather than passed over. A URL that does not parse is an error.
  platform::Expected<std::vector<platform::ExtensionItem>> inputItems();

  // The image file an attachment made by inputItems() offers, if it is one of them.
  std::optional<std::filesystem::path> imageOf(const std::shared_ptr<platform::ItemProvider>& provider) const;

 private:
  std::vector<std::pair<std::shared_ptr<platform::ItemProvider>, std::filesystem::path>> imageProviders_;
};

struct SendletScript {
  enum class Ending { None, Post, Cancel };

  std::optional<std::string> account;
  std::vector<std::string> labels;
  std::optional<std::string> typed;
  Ending ending = Ending::None;
  // Made and checked by the program before the host starts (preparePictureFolder).
  std::optional<std::filesystem::path> pictureFolder;

  // Plays the user on the sheet the session shows. An account or a label the sheet does not offer is
  // said on stderr and the sheet is cancelled before anything is saved (see refused()).
  void play(platform::ExtensionHostSession& session);

  // The sheet the script played on (kept for the report after the run), or nothing.
  const std::shared_ptr<NTRComposeServiceViewController>& sheet() const { return sheet_; }
  // The request's context, for how it ended.
  const std::shared_ptr<platform::ExtensionContext>& context() const { return context_; }
  // Whether the script could not do what it was told and cancelled the sheet instead.
  bool refused() const { return refused_; }

 private:
  void picture(platform::ExtensionHostSession& session, const std::string& name);
  bool chooseAccount(platform::ExtensionHostSession& session);
  bool tickLabels(platform::ExtensionHostSession& session);
  void refuse(const std::string& problem);

  std::shared_ptr<NTRComposeServiceViewController> sheet_;
  std::shared_ptr<platform::ExtensionContext> context_;
  bool refused_ = false;
};
