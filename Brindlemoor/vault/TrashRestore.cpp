#include "vault/TrashRestore.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/LstatIdentityToken.h"
#include "base/SaturatingAdd.h"
#include "fs/PathPolicy.h"
#include "platform/FileStatus.h"
#include "platform/Logging.h"
#include "platform/Trash.h"
#include "vault/VaultRules.h"

namespace bm {
namespace {

[[noreturn]] void throwErrno(int error) {
  throw std::system_error(error ? error : EIO, std::generic_category());
}

UniqueFd openOrCreate(int parent, const std::string& name, bool createMissing) {
  UniqueFd fd = openDirectoryForSearch(parent, name);
  if (fd) return fd;
  if (errno != ENOENT || !createMissing) throwErrno(errno);
  if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) throwErrno(errno);
  fd = openDirectoryForSearch(parent, name);
  if (!fd) throwErrno(errno);
  return fd;
}

}  // namespace

TrashRestore::ParentDirectory TrashRestore::openParentDirectory(const std::string& path, bool createMissing) {
  const std::string normalized = normalizeUserPath(path);
  const std::vector<std::string_view> pieces = pathPieces(normalized);
  if (pieces.empty()) throwErrno(EINVAL);
  UniqueFd current = openDirectoryForSearch(AT_FDCWD, "/");
  if (!current) throwErrno(errno);
  for (size_t i = 0; i + 1 < pieces.size(); ++i)
    current = openOrCreate(current.get(), std::string(pieces[i]), createMissing);
  return {std::move(current), std::string(pieces.back())};
}

std::optional<std::string> TrashRestore::identityToken(const std::string& path) {
  try {
    ParentDirectory parent = openParentDirectory(path, false);
    const std::optional<FileStatus> status = statAt(parent.fd.get(), parent.name);
    if (!status) return std::nullopt;
    return deviceInodeText(status->device, status->inode);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

int TrashRestore::renameNoReplace(int fromDir, const char* fromName, int toDir, const char* toName) {
  return renameat2(fromDir, fromName, toDir, toName, RENAME_NOREPLACE);
}

namespace {

// Puts one item back; false when it stays in the Trash.
bool restoreOne(const TrashedItem& item, TrashRestore::ExclusiveRename rename) {
  try {
    TrashRestore::ParentDirectory from = TrashRestore::openParentDirectory(item.trashPath, false);
    if (item.identityToken.empty()) return false;
    const std::optional<FileStatus> status = statAt(from.fd.get(), from.name);
    if (!status || deviceInodeText(status->device, status->inode) != item.identityToken) return false;
    TrashRestore::ParentDirectory to = TrashRestore::openParentDirectory(item.originalPath, true);
    // Never over anything. A file system without RENAME_NOREPLACE answers
    // EINVAL: the item stays, there is no plain-rename fallback.
    return rename(from.fd.get(), from.name.c_str(), to.fd.get(), to.name.c_str()) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

TrashRestoreResult TrashRestore::restoreItems(const std::vector<TrashedItem>& items, Trash& trash,
                                              ExclusiveRename rename) {
  TrashRestoreResult result;
  for (const TrashedItem& item : items) {
    if (item.restored) continue;
    if (!restoreOne(item, rename)) {
      result.skipped.push_back(item.originalPath);
      continue;
    }
    result.restoredIDs.insert(item.trashPath);
    result.restoredBytes = saturatingAdd(result.restoredBytes, item.bytes);
    try {
      if (!trash.removeInfoFor(item.trashPath)) logLine("journal", "No Trash info to remove for " + item.trashPath);
    } catch (const std::exception& error) {
      // The item is back; only the desktop's listing is stale.
      logLine("journal", std::string("Removing the Trash info of ") + item.trashPath + ": " + error.what());
    }
  }
  return result;
}

std::vector<TrashedItem> trashedItemsFromMoves(const std::map<std::string, std::string>& moved,
                                               const std::map<std::string, uint64_t>& sizes, const std::string& group,
                                               const std::map<std::string, std::string>& targetIDs) {
  std::vector<TrashedItem> records;
  records.reserve(moved.size());
  for (const auto& [from, to] : moved) {
    TrashedItem item;
    item.originalPath = from;
    item.trashPath = to;
    auto size = sizes.find(from);
    item.bytes = size == sizes.end() ? 0 : size->second;
    item.identityToken = TrashRestore::identityToken(to).value_or("");
    item.group = group;
    auto target = targetIDs.find(from);
    if (target != targetIDs.end()) item.targetID = target->second;
    records.push_back(std::move(item));
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const TrashedItem& a, const TrashedItem& b) { return a.bytes > b.bytes; });
  return records;
}

}  // namespace bm
