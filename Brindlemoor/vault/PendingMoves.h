#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Date.h"
#include "vault/JournalEntry.h"
#include "vault/Uuid.h"

namespace bm {

// One move noted before it happens: enough to find the item in the Trash
// afterwards and to journal it, should the process end before journal.json
// holds it.
struct PendingMove {
  Uuid entryID;
  std::string entryTitle;
  JournalEntry::Kind entryKind = JournalEntry::Kind::findings;
  Date entryDate;
  std::string group;
  std::string originalPath;   // exact bytes
  std::string identityToken;  // "device:inode" before the move; a rename keeps it
  uint64_t bytes = 0;
  std::optional<std::string> targetID;
  bool operator==(const PendingMove&) const = default;
};

// The journal's write-ahead file beside journal.json: moves are appended
// and synced before they happen, and forgotten once journal.json holds them.
// One JSON object per line; a line cut short by a crash is passed over.
class PendingMoves {
 public:
  explicit PendingMoves(std::string path);
  const std::string& path() const { return path_; }

  // Appends the moves and syncs the file (and its folder when the file is
  // new). Throws std::runtime_error ("Noting moves in <path>: <reason>")
  // when it cannot: the moves must not happen then.
  void append(const std::vector<PendingMove>& moves);
  // The moves in the file, in order (and what a rewrite cut short left
  // beside it removed).
  std::vector<PendingMove> read() const;
  // Leaves only `moves` in the file; none removes it. Throws like append.
  void replaceWith(const std::vector<PendingMove>& moves);

 private:
  std::string path_;
};

std::string encodePendingMove(const PendingMove& move);
std::optional<PendingMove> decodePendingMove(std::string_view line);

}  // namespace bm
