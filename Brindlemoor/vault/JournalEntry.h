#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Uuid.h"
#include "platform/Date.h"

namespace bm {

// One item moved to the Trash under a journal entry.
struct TrashedItem {
  std::string originalPath;  // Put Back brings it back here
  std::string trashPath;     // where it landed; the item's identifier
  uint64_t bytes = 0;        // the size the mover supplied
  // "device:inode" of the object at trashPath read right after the move;
  // empty when it could not be read (such an item can never be put back).
  // Not the vault's fuller token (VaultPlanItem::vaultIdentityToken).
  std::string identityToken;
  std::string group;  // the mover's label (JournalLabels.h); the Activity feed puts groups back together
  bool restored = false;
  std::optional<std::string> targetID;
  // The Trash was emptied after it arrived: gone for good, never put back.
  bool emptied = false;
  // Put Back took it out of the Trash into a folder that moved meanwhile,
  // and it could not return: where it lies now ("" when the system could
  // not say). Neither in the Trash nor back.
  std::optional<std::string> strandedAt = {};

  // Still in the Trash, so Put Back may bring it home.
  bool inTrash() const { return !restored && !emptied && !strandedAt; }
  const std::string& id() const { return trashPath; }
  bool operator==(const TrashedItem&) const = default;
};

// One user action that moved things to the Trash.
struct JournalEntry {
  enum class Kind { sweep, findings, caches, uninstall, leftovers };

  Uuid id;
  Date date;
  std::string title;  // a stored label (JournalLabels.h)
  Kind kind = Kind::sweep;
  std::vector<TrashedItem> items;
  std::optional<std::map<std::string, uint64_t>> targetBytes;
  std::optional<std::map<std::string, uint64_t>> targetRemainingBytes;

  // What is still in the Trash (neither put back nor emptied).
  uint64_t remainingBytes() const;
  int64_t remainingCount() const;
  // Items the emptied Trash took.
  int64_t emptiedCount() const;
  // Items Put Back could neither bring back nor return to the Trash.
  int64_t strandedCount() const;
  // The entry counted in items, each one entry that landed in the Trash, as
  // the move counted them: in the Trash, back, or taken by the emptied Trash.
  struct Counts {
    int64_t inTrash = 0;
    int64_t back = 0;
    int64_t emptied = 0;
    int64_t stranded = 0;  // out of the Trash, not back: see TrashedItem::strandedAt
    int64_t total() const { return inTrash + back + emptied + stranded; }
  };
  Counts counts() const;
  // Distinct groups in the order of their first item.
  std::vector<std::string> groups() const;
  uint64_t remainingBytesInGroup(const std::string& group) const;

  bool operator==(const JournalEntry&) const = default;
};

const char* toString(JournalEntry::Kind kind);
std::optional<JournalEntry::Kind> parseJournalEntryKind(std::string_view text);

// Carried by a mover through one move so that what moves lands in the right
// entry and group.
struct JournalContext {
  Uuid entryID;
  std::string group;
  bool operator==(const JournalContext&) const = default;
};

// journal.json: a compact JSON array of the entries that hold items, dates
// as whole-second UTC ISO 8601, UUIDs upper case, "/" written as "\/". Bytes
// that are not UTF-8 are written as U+FFFD; a path that holds any (or a
// U+FFFD of its own) keeps its exact bytes in base64 in an extra field beside
// it ("originalPathBytes", "trashPathBytes"), which readers that do not know
// it pass over.
std::string encodeJournal(const std::vector<JournalEntry>& entries);
// Throws std::runtime_error saying what is wrong; all or nothing.
std::vector<JournalEntry> decodeJournal(std::string_view text);

}  // namespace bm
