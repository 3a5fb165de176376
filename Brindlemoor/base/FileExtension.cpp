/*
 * Both functions cut a name at the "." that extensionDot finds, so they agree on what the
 * extension is.
 */
#include "base/FileExtension.h"

namespace bm {
namespace {

// Position of the "." that starts the extension, or npos.
size_t extensionDot(std::string_view name) {
  const size_t dot = name.rfind('.');
  // For "notes." the dot is at 5 and the size is 6, so nothing follows it.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string_view::npos;
  return dot;
}

}  // namespace

std::string_view fileExtension(std::string_view name) {
  const size_t dot = extensionDot(name);
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

std::string_view nameWithoutExtension(std::string_view name) {
  const size_t dot = extensionDot(name);
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace bm
