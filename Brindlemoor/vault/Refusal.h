#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "base/CleanerError.h"
#include "fs/Protection.h"

namespace bm {

// What kept an item where it is. Where it lies is the judge's question
// (protectedPlace, with the judge's reason); the rest are checks of the
// item itself. The case names are the text after "vault denied: " in a
// re-check's log line.
enum class RefusalKind {
  protectedPlace,        // the judge refuses its place
  systemPath,            // in a folder of the system
  outsideGrantedScope,   // outside the folders the move may reach
  symlinkInPath,         // a link on its path, or a path that climbs
  unreadable,            // could not be read to be checked
  datalessFile,          // its contents are not on this disk
  gitWorkingTree,        // inside a version-control working tree (in Git's, not ignored by it)
  multiplyLinked,        // it has other names on this disk
  protectedDescendant,   // something inside may not move, or could not be read
  sizeChangedSinceScan,  // it grew since it was measured
  stalePlan,             // the plan it belongs to is not the one moving
  identityChanged,       // another object lies at its path now
  matchChanged,          // it no longer belongs to what it was offered for
  othersItem,            // another account's, which this one may not move
};

inline constexpr int refusalKindCount = 14;

// One refusal: a record, worded only where it is shown.
struct Refusal {
  RefusalKind kind = RefusalKind::unreadable;
  std::optional<ProtectionReason> place;  // protectedPlace only
  // gitWorkingTree only: the tool whose marker showed the working tree;
  // nothing where no marker was seen.
  std::optional<VersionControl> versionControl;

  Refusal() = default;
  Refusal(RefusalKind refusalKind) : kind(refusalKind) {}                                 // NOLINT: a kind is a refusal
  Refusal(ProtectionReason reason) : kind(RefusalKind::protectedPlace), place(reason) {}  // NOLINT
  Refusal(VersionControl tool) : kind(RefusalKind::gitWorkingTree), versionControl(tool) {}  // NOLINT

  bool operator==(const Refusal&) const = default;
  auto operator<=>(const Refusal&) const = default;
};

// Inside the working tree that `marker` (a name of
// versionControlMarkersInOrder) shows.
Refusal insideWorkingTree(std::string_view marker);

const char* toString(RefusalKind kind);
// "protectedPlace:<reason>" for a place, else the kind's name.
std::string toString(const Refusal& refusal);
std::optional<RefusalKind> parseRefusalKind(std::string_view text);
const char* toString(ProtectionReason reason);

// A re-check's refusal as it is thrown: a CleanerError (SafetyViolation)
// whose message is for the log ("vault denied: identityChanged"), carrying
// the record for whoever words it.
class RefusedError : public CleanerError {
 public:
  RefusedError(std::string message, Refusal refusal)
      : CleanerError(CleanerError::safetyViolation(std::move(message))), refusal_(refusal) {}
  const Refusal& refusal() const { return refusal_; }

 private:
  Refusal refusal_;
};

}  // namespace bm
