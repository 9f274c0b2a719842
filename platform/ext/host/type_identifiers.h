// Uniform type identifiers of shared items: the names item providers register their items under,
// and which names conform to which (a file URL is a URL, a JPEG is an image, plain text is text).
//
// Plain functions on constant data; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* kTypeIdentifierItem = "public.item";
inline constexpr const char* kTypeIdentifierData = "public.data";
inline constexpr const char* kTypeIdentifierContent = "public.content";
inline constexpr const char* kTypeIdentifierURL = "public.url";
inline constexpr const char* kTypeIdentifierFileURL = "public.file-url";
inline constexpr const char* kTypeIdentifierText = "public.text";
inline constexpr const char* kTypeIdentifierPlainText = "public.plain-text";
inline constexpr const char* kTypeIdentifierImage = "public.image";
inline constexpr const char* kTypeIdentifierJPEG = "public.jpeg";
inline constexpr const char* kTypeIdentifierPNG = "public.png";

// Whether `type` is `parent` or, through the known hierarchy, one of its kinds. Identifiers are
// compared without regard to case; an unknown type conforms only to itself.
bool typeConformsTo(std::string_view type, std::string_view parent);

// The type of a file's content by its name's extension: public.jpeg, public.png, public.plain-text,
// else public.data.
std::string typeIdentifierForFile(const std::filesystem::path& file);

}  // namespace platform
