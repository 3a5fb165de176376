#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/CloneAttributes.h"
#include "platform/FileStatus.h"
#include "platform/UniqueFd.h"

namespace bm {

// The answer of opening a folder without following a link.
struct ChildOpen {
  enum class Kind { opened, failed, notFound, isLink, notDirectory };

  Kind kind = Kind::failed;
  UniqueFd fd;        // opened: the caller owns it
  FileStatus status;  // opened: read through fd
  int error = 0;      // failed: the errno

  bool opened() const { return kind == Kind::opened; }
  static ChildOpen failedWith(int error);
  static ChildOpen of(Kind kind);
};

// Opens the single component `name` below `parentFd` as a folder, listable
// with `forReading`, else for searching only. The first look refuses a link
// or a non-folder; the open itself refuses a link swapped in after that look
// (isLink); a folder replaced by another one in between is failed ESTALE.
ChildOpen openVerifiedChildDirectory(int parentFd, const std::string& name, bool forReading);
// The same for a caller that already took the first look.
ChildOpen openDirectorySeenAs(int parentFd, const std::string& name, bool forReading, const FileStatus& firstLook);

// Opens an absolute folder path from "/" one component at a time, every
// folder above the last for searching only and the last for listing. The
// answer of the first component that fails; failed EINVAL for a relative
// path, a NUL byte or a "." or ".." component.
ChildOpen openDirectoryByComponents(const std::string& path);

// The status of `name` in the folder, not following a link.
std::optional<FileStatus> statNoFollow(int dirFd, const std::string& name);

// The whole contents of the regular file `name` in the folder when it is at
// most `maxBytes` long (readBoundedFileAt); nothing for a link, another type,
// a dataless file, a larger file, or a read error.
std::optional<std::string> readSmallRegularFile(int dirFd, const std::string& name, uint64_t maxBytes,
                                                const DatalessPredicate& dataless = {});

// The names in the open folder `fd` (its path for messages), sorted in the
// app's order of names. With a stop that can be requested, a stop noticed
// once the folder was read throws OperationCancelled. Throws the listing's
// CleanerError (IoError) when it cannot be read.
std::vector<std::string> listSortedNames(int fd, const std::string& path, const std::stop_token& stop);

// The limit the readers of app metadata and Trash information pass.
inline constexpr uint64_t kSmallFileLimit = 4194304;

}  // namespace bm
