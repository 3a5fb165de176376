#include "base/LstatIdentityToken.h"

#include "platform/FileStatus.h"

namespace bm {

std::string deviceInodeText(uint64_t device, uint64_t inode) {
  return std::to_string(device) + ":" + std::to_string(inode);
}

std::optional<std::string> lstatIdentityToken(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  const std::optional<FileStatus> status = statPath(path);
  if (!status) return std::nullopt;
  return deviceInodeText(status->device, status->inode);
}

}  // namespace bm
