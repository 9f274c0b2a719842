// The hierarchy of the type identifiers that shared items use.
#include "platform/ext/host/type_identifiers.h"

#include <array>
#include <utility>

#include "platform/base/utf.h"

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

}  // namespace

bool typeConformsTo(std::string_view type, std::string_view parent) {
  if (caseInsensitiveEqual(type, parent)) return true;
  for (const auto& [child, up] : kParents) {
    if (caseInsensitiveEqual(child, type) && typeConformsTo(up, parent)) return true;
  }
  return false;
}

std::string typeIdentifierForFile(const std::filesystem::path& file) {
  const std::string extension = lowercased(file.extension().string());
  if (extension == ".jpg" || extension == ".jpeg") return kTypeIdentifierJPEG;
  if (extension == ".png") return kTypeIdentifierPNG;
  if (extension == ".txt" || extension == ".text") return kTypeIdentifierPlainText;
  return kTypeIdentifierData;
}

}  // namespace platform
