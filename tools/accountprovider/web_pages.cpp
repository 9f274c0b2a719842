// The provider's interactive sign-in pages: the form a person fills in, and its submission, which
// ends in the approval page (the answer in its title) or the redirect to the client.
#include "tools/accountprovider/account_provider.h"

#include "tools/accountprovider/provider_state.h"
#include "tools/accountprovider/provider_text.h"

namespace accountprovider {

using namespace detail;

namespace {

// Replaces the five characters that could end a double-quoted attribute or open a tag or
// reference. unescapeHTML in user_stand_in undoes the same five; for example a"b becomes a&quot;b.
std::string escapeHTML(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The page fields the form carries on to its submission.
constexpr const char* kCarriedFields[] = {"client_id",      "redirect_uri",          "response_type", "scope",
                                          "state",          "code_challenge",        "code_challenge_method",
                                          "flow"};

}  // namespace

// Only the carried fields present in the query become hidden inputs, so a submission posts them
// back. handleSignInSubmit passes that posted form in again as the query when it shows the page
// with a notice.
void AccountProvider::respondWithSignInForm(const std::map<std::string, std::string>& query,
                                            std::optional<std::string> notice, httplib::Response& response) {
  std::string signalHost;
  std::string email;
  std::string pictureURL;
  {
    // The shared state is copied into locals under its mutex, so the page is built without holding
    // the lock.
    std::lock_guard lock(state_->mutex);
    signalHost = state_->behaviour.signalHost;
    if (state_->approvingAccount) {
      auto account = state_->accounts.find(*state_->approvingAccount);
      if (account != state_->accounts.end()) email = account->second.email;
    }
    pictureURL = "//" + server_->baseURL("localhost").substr(std::string("https://").size()) + kPhotosPrefix +
                 state_->behaviour.pictureVersion + "/me.png";
  }
  std::string page = "<html><head><title>Sign in - Zantor Accounts</title></head><body><h1>Sign in</h1>";
  if (notice) page += "<p class=\"notice\">" + escapeHTML(*notice) + "</p>";
  page += "<p>with your Zantor Account</p><form method=\"post\" action=\"" + std::string(kSignInSubmitPath) + "\">";
  for (const char* field : kCarriedFields) {
    auto value = query.find(field);
    if (value == query.end()) continue;
    page += "<input type=\"hidden\" name=\"" + std::string(field) + "\" value=\"" + escapeHTML(value->second) + "\">";
  }
  page += "<label>Email</label><input type=\"email\" name=\"email\"><button>Next</button></form>";
  page += "<p><a href=\"" + std::string(kMinimumAgeRefusedURL) + "\">Zantor</a></p>";
  // The fast-setup page's signals: what a browser's script would send as it fills the header.
  page += "<a class=\"signal\" href=\"https://" + signalHost + "/header?title=" + encode("Sign in to continue") +
          "\"></a>";
  // The second signal, with the picture and the e-mail, is listed only when an approving account
  // is set and found among the accounts.
  if (!email.empty()) {
    page += "<a class=\"signal\" href=\"https://" + signalHost + "/header?picture_url=" + encode(pictureURL) +
            "&display_identifier=" + encode(email) + "\"></a>";
  }
  page += "</body></html>";
  response.status = 200;
  response.set_content(page, "text/html");
}

void AccountProvider::handleSignInSubmit(const httplib::Request& request, httplib::Response& response) {
  auto form = parseForm(request.body);
  if (!form) {
    response.status = 400;
    response.set_content("<html><head><title>Error invalid_request</title></head></html>", "text/html");
    return;
  }
  // known ends true only for a non-empty e-mail that some account holds. When an approving account
  // is set, it must also be that account's e-mail. With accounts 1001 and 2002 and 1001 approving,
  // 2002's e-mail gets the form again with the notice.
  bool known;
  {
    std::lock_guard lock(state_->mutex);
    const auto& email = valueOf(*form, "email");
    known = false;
    for (const auto& [id, account] : state_->accounts) known = known || (!email.empty() && account.email == email);
    if (known && state_->approvingAccount) {
      auto approving = state_->accounts.find(*state_->approvingAccount);
      known = approving != state_->accounts.end() && approving->second.email == email;
    }
  }
  if (!known) {
    respondWithSignInForm(*form, std::string("Couldn't find your Zantor Account"), response);
    return;
  }
  // A recognized e-mail goes on to the authorization answer, with the submitted form as its
  // parameters.
  answerAuthorization(*form, response, false);
}

}  // namespace accountprovider
