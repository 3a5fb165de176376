#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Uuid.h"
#include "platform/Date.h"
#include "platform/Trash.h"
#include "vault/JournalEntry.h"

namespace bm {

// One move noted before it happens: enough to find the item in the Trash
// afterwards and to journal it, should the process end before journal.json
// holds it, and to take away what the move wrote when it never arrived.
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
  // Where the Trash put it: folder, name, the temporary name of its
  // information and that information's exact text.
  std::string trashFolder;
  std::string trashName;
  std::string infoTemporary;
  std::string information;
  bool operator==(const PendingMove&) const = default;

  // The placement the note names, for the Trash to settle.
  std::optional<TrashPlacement> placement() const;
};

// The journal's write-ahead file beside journal.json: each batch of moves is
// appended and synced (one sync per batch) before anything of it is written
// into the Trash; the file goes once journal.json holds every noted move or
// it turned out not to have moved. One JSON object per line; a line cut
// short by a crash, or one that is not a whole note, is passed over.
//
// Its name is never followed: a link, a folder or anything but a plain file
// there is moved aside (journal.pending.unreadable-<time>) and a new file
// is made.
//
// The file never holds more than kMostNotes notes in kMostNoteBytes: its
// writer (the journal) keeps only the notes of moves still under way and
// refuses a batch beyond that. A file past either bound was not written by
// it: only that much of it is read.
class PendingMoves {
 public:
  static constexpr size_t kMostNotes = 8192;              // four batches of the mover
  static constexpr uint64_t kMostNoteBytes = 8ull << 20;  // 8 MiB

  explicit PendingMoves(std::string path);
  const std::string& path() const { return path_; }

  // Appends the moves and syncs the file (and its folder when the file is
  // new). Throws std::runtime_error ("Noting moves in <path>: <reason>")
  // when it cannot: the moves must not happen then.
  void append(const std::vector<PendingMove>& moves);
  // The same with the moves already encoded, one line each.
  void appendLines(const std::string& lines);
  // The moves in the file, in order (and what a rewrite cut short left
  // beside it removed), at most kMostNotes of them. A file that cannot be
  // read, or is larger than kMostNoteBytes, is moved aside.
  std::vector<PendingMove> read() const;
  // Whether the file is there.
  bool exists() const;
  // Leaves only `moves` in the file; none removes it. Throws like append.
  void replaceWith(const std::vector<PendingMove>& moves);

 private:
  std::string path_;
};

std::string encodePendingMove(const PendingMove& move);
std::optional<PendingMove> decodePendingMove(std::string_view line);

}  // namespace bm
