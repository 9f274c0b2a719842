// Writes the strings table "SSOAuth" (English) into the sign-in library's resource bundle folder:
// every key of the table with its built-in English text. Run at build time:
// ssointerfaceassets <bundle folder>.
#include <cstdio>
#include <filesystem>
#include <string>

#include "SSOAuth/Interface/SSOInterfaceStrings.h"
#include "platform/base/file_io.h"

namespace {

// Quotes and backslashes escaped as the strings-file syntax wants them.
std::string quoted(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c; ++c) {
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ssointerfaceassets <bundle folder>\n");
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "en.lproj";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "ssointerfaceassets: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  std::string table = "/* The sign-in library's texts (English). */\n";
  for (std::size_t id = 0; id < kSSOAuthStringTable.size(); ++id)
    table += quoted(kSSOAuthStringTable[id]) + " = " + quoted(kSSOAuthEnglishStrings[id]) + ";\n";
  const auto file = folder / "SSOAuth.strings";
  if (!platform::writeFileAtomically(file, platform::Bytes(table.begin(), table.end()), 0644).ok()) {
    std::fprintf(stderr, "ssointerfaceassets: cannot write %s\n", file.c_str());
    return 1;
  }
  return 0;
}
