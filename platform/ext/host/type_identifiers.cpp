// The hierarchy of the type identifiers that shared items use.
#include "platform/ext/host/type_identifiers.h"

#include <array>
#include <utility>

namespace platform {
namespace {

// Each type with the types it is a kind of; the walk follows these upward.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kParents{{
    {"public.file-url", "public.url"},
    {"public.url", "public.data"},
    {"public.jpeg", "public.image"},
    {"public.png", "public.image"},
    {"public.image", "public.data"},
    {"public.image", "public.content"},
    {"public.plain-text", "public.text"},
    {"public.text", "public.data"},
    {"public.text", "public.content"},
    {"public.data", "public.item"},
    {"public.content", "public.item"},
    {"public.folder", "public.item"},
}};

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool typeConformsTo(std::string_view type, std::string_view parent) {
  if (equalIgnoringCase(type, parent)) return true;
  for (const auto& [child, up] : kParents) {
    if (equalIgnoringCase(child, type) && typeConformsTo(up, parent)) return true;
  }
  return false;
}

std::string typeIdentifierForFile(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (extension == ".jpg" || extension == ".jpeg") return kTypeIdentifierJPEG;
  if (extension == ".png") return kTypeIdentifierPNG;
  if (extension == ".txt" || extension == ".text") return kTypeIdentifierPlainText;
  return kTypeIdentifierData;
}

}  // namespace platform
