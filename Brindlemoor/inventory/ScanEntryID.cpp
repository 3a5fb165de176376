#include "inventory/ScanEntryID.h"

#include "inventory/PathText.h"
#include "inventory/SnapshotModelError.h"
#include "platform/Unicode.h"

namespace bm {
namespace {

[[noreturn]] void refuse(std::string_view path) {
  throw SnapshotModelError::invalidPath(std::string(path));
}

bool isDotComponent(std::string_view component) {
  return component == "." || component == "..";
}

// The components between separators, joined again; `isSeparator` says which
// "/" bytes separate.
template <typename IsSeparator>
std::string joinComponents(std::string_view path, IsSeparator isSeparator) {
  std::string out;
  out.reserve(path.size());
  size_t start = 0;
  for (size_t at = 0; at <= path.size(); ++at) {
    if (at < path.size() && !(path[at] == '/' && isSeparator(at))) continue;
    const std::string_view component = path.substr(start, at - start);
    start = at + 1;
    if (component.empty()) continue;
    if (isDotComponent(component)) refuse(path);
    out.push_back('/');
    out.append(component);
  }
  if (out.empty()) refuse(path);
  return out;
}

std::string normalizedNonAscii(std::string_view path) {
  if (!isValidUtf8(path)) refuse(path);
  auto isSeparator = [&](size_t at) { return isSeparatorAt(path, at); };
  if (!isSeparator(0)) refuse(path);
  return joinComponents(path, isSeparator);
}

}  // namespace

std::string ScanEntryID::normalizedPath(std::string_view path) {
  if (path.empty() || path[0] != '/') refuse(path);
  bool ascii = true;
  for (unsigned char c : path) {
    if (c == 0) refuse(path);
    if (c >= 0x80) ascii = false;
  }
  if (ascii) return joinComponents(path, [](size_t) { return true; });
  return normalizedNonAscii(path);
}

ScanEntryID::ScanEntryID(std::string_view path) : path_(normalizedPath(path)) {
  if (!containsNonASCII(path_)) return;
  std::string canonical = canonicalForm(path_);
  if (canonical != path_) canonical_ = std::move(canonical);
}

}  // namespace bm
