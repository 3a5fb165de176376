/*
 * Names a file-system object by its device and inode, as text, and compares such text with two
 * numbers without allocating.
 */
#include "base/LstatIdentityToken.h"

#include <charconv>

#include "platform/FileStatus.h"

namespace bm {

std::string deviceInodeText(uint64_t device, uint64_t inode) {
  return std::to_string(device) + ":" + std::to_string(inode);
}

bool isDeviceInodeText(std::string_view text, uint64_t device, uint64_t inode) {
  // A 64-bit number has at most 20 decimal digits, so 24 are enough.
  char digits[24];
  const std::string_view deviceText(digits,
                                    static_cast<size_t>(std::to_chars(digits, digits + 24, device).ptr - digits));
  if (!text.starts_with(deviceText) || text.size() <= deviceText.size() || text[deviceText.size()] != ':') return false;
  // This overwrites the buffer deviceText points into; from here on only its size may be used.
  const std::string_view inodeText(digits, static_cast<size_t>(std::to_chars(digits, digits + 24, inode).ptr - digits));
  return text.substr(deviceText.size() + 1) == inodeText;
}

std::optional<std::string> lstatIdentityToken(const std::string& path) {
  // System calls end a path at the first NUL, so the rest would be dropped silently.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  const std::optional<FileStatus> status = statPath(path);
  if (!status) return std::nullopt;
  return deviceInodeText(status->device, status->inode);
}

}  // namespace bm
