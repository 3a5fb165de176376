#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bm {

// "device:inode" of the object at `path`, read without following a final
// symbolic link; nothing when it cannot be read. The device is the full
// 64-bit number. Compared with a planned item's device and inode, written the
// same way (deviceInodeText), just before the item moves.
std::optional<std::string> lstatIdentityToken(const std::string& path);

std::string deviceInodeText(uint64_t device, uint64_t inode);
// Whether `text` is deviceInodeText(device, inode), without making it.
bool isDeviceInodeText(std::string_view text, uint64_t device, uint64_t inode);

}  // namespace bm
