#pragma once

#include <string>
#include <string_view>

namespace bm {

// The rename that never replaces anything: renameat2 with RENAME_NOREPLACE.
// 0, or -1 with errno set (EINVAL where the file system cannot do it).
using ExclusiveRename = int (*)(int fromDir, const char* fromName, int toDir, const char* toName);
int renameNoReplace(int fromDir, const char* fromName, int toDir, const char* toName);

// What became of an item sent back where it came from.
struct RenameUndo {
  int error = 0;  // 0: it is back; else why it could not go
  // Where it lies when it could not go back: `name` in the folder as the
  // system names that folder now; empty when the system cannot say.
  std::string liesAt;
  bool operator==(const RenameUndo&) const = default;
};

// A rename took an item to `name` in the open folder `dir`, and it must not
// stay there (a folder on its way moved meanwhile): renames it back to
// `backName` in `backDir`, never over anything. `dirPath` is the path `dir`
// was opened at. Moves to the Trash and Put Back both undo this way, so an
// item that cannot go back is always said to be where it is.
RenameUndo undoRename(int dir, const std::string& name, std::string_view dirPath, int backDir,
                      const std::string& backName, ExclusiveRename rename = renameNoReplace);

// Where the open descriptor `fd` lies now, as the system names it; nothing
// when it cannot say (no /proc, or the object is gone).
std::string currentPathOf(int fd);

}  // namespace bm
