#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fs/DirectoryListing.h"
#include "fs/GitIgnoreCheck.h"
#include "fs/PathPolicy.h"
#include "platform/CloneAttributes.h"
#include "platform/FileStatus.h"
#include "platform/UniqueFd.h"
#include "vault/MeasuredWalk.h"
#include "vault/Refusal.h"
#include "vault/VaultMeter.h"
#include "vault/VaultPlanItem.h"
#include "vault/VaultRules.h"

namespace bm {

// The vault's rules for one planning run or re-validation: the home folder,
// the system roots, the git question and the protected user folders, in
// folded form. Immutable once built; safe to share between threads.
//
// Besides the system roots, it refuses what the judge of the path policy it
// is given refuses for a move (ProtectionUse::vault). A home folder that lies
// inside a system root is judged by its own rules, not refused whole; what
// lies beside it stays refused.
class VaultPolicy {
 public:
  // What a folder's own path decides for the entries a walk finds in it,
  // worked out once per folder.
  struct EntryRules {
    std::string folded;            // the folder's folded path when it is ASCII
    bool fast = false;             // whether `folded` holds it and one of the two below decides
    bool refusesAll = false;       // the folder is refused for a reason all it holds shares
    Protection::EntryNames names;  // else: what of its entries is refused, by name
    size_t personalMarkers = 0;    // where isPersonalContentFolded looks for markers
    // The folded path followed by "/" holds a marker of personal content:
    // so does every path below the folder.
    bool personalPath = false;
    // Nothing below the folder is refused for its place (the names' plain
    // and no system folder): a subfolder its names allow takes these rules.
    bool plain = false;
  };
  // One entry's name as the judge reads it: lower-cased, on the stack.
  // Filled by judgeName.
  class EntryName {
   public:
    std::string_view folded() const { return {text_, size_}; }

   private:
    friend class VaultPolicy;
    char text_[256];
    size_t size_ = 0;
    bool namesNoSecret_ = false;  // the judge's names found it names no secret
  };
  // One open folder on the walk's stack.
  struct Pending {
    int fd = -1;
    UniqueFd owned;  // empty for the examined folder, which its check closes
    std::string path;
    std::vector<DirectoryEntry> entries;
    std::vector<std::optional<FileStatus>> statuses;  // of `entries` when already measured, else empty
    int depth = 1;
    size_t next = 0;
    EntryRules rules;
  };

  struct FolderSizes {
    uint64_t physicalBytes = 0;
    uint64_t freeableBytes = 0;
    uint64_t linkedBytes = 0;
  };
  struct FolderCheck {
    uint64_t physicalBytes = 0;
    uint64_t freeableBytes = 0;
    uint64_t linkedBytes = 0;
    std::string fingerprint;
  };

  // A folder walk refuses a folder with this many entries or more.
  static constexpr int64_t kWalkEntryLimit = 2'000'000;

  // `vcsIgnore` may be asked from several checks at once; an empty one
  // answers "tracked", so working trees are refused. The home folder and the
  // Trash are those of `paths`. A file `dataless` names is refused.
  VaultPolicy(std::shared_ptr<const PathPolicy> paths, std::vector<std::string> systemRoots, VCSIgnoreCheck vcsIgnore,
              int64_t walkEntryLimit = kWalkEntryLimit, DatalessPredicate dataless = {});

  // The app's policy for the home of `paths`: the system folders and the
  // live git check.
  static VaultPolicy defaultPolicy(std::shared_ptr<const PathPolicy> paths);

  const std::string& home() const { return home_; }
  const std::vector<std::string>& systemRoots() const { return systemRoots_; }
  const std::string& foldedHome() const { return foldedHome_; }
  const std::vector<std::string>& foldedSystemRoots() const { return foldedSystemRoots_; }
  const VCSIgnoreCheck& vcsIgnore() const { return vcsIgnore_; }

  // Where a path lies and how its components are named; reads nothing.
  std::optional<Refusal> denyReasonForPath(const std::string& path) const;

  EntryRules entryRules(const std::string& folder) const;
  // The same for `child`, an entry of the folder of `parent` that
  // deniesEntry judged `denied`, leaving `folded`: worked out from the
  // parent's rules where they tell, without judging the whole path again.
  EntryRules childRules(const EntryRules& parent, const std::string& child, bool denied,
                        const std::string& folded) const;
  // The same for a subfolder whose name judgeName read as `name`.
  EntryRules childRules(const EntryRules& parent, const std::string& child, bool denied, const EntryName& name) const;
  // Whether denyReasonForPath refuses `child`, which is the folder's path,
  // "/" and `name`. `folded` is scratch space, left holding the child's
  // folded path, or empty when the check took the whole path.
  bool deniesEntry(const EntryRules& rules, const std::string& child, std::string_view name, std::string& folded) const;
  // The same judged by the name alone, reading it into `entry`; nothing
  // where the name cannot tell (the folder's rules are not fast, the name
  // is not plain ASCII or longer than a name can be): then the whole path
  // is judged. No allocation.
  std::optional<bool> judgeName(const EntryRules& rules, std::string_view name, EntryName& entry) const;
  // Whether isPersonalContentPath holds for the entry judgeName read.
  static bool namesPersonalContent(const EntryRules& rules, const EntryName& entry);

  // Judges one requested path ("~" already expanded). Never throws, never
  // changes anything on disk. A folder `measured` holds completely is judged
  // by what was measured below it, not walked; its item has no fingerprint,
  // so it can never move (a move plans it afresh). Checks of one run may
  // share `markers`: each folder above their items is then asked once.
  VaultPlanItem checkPath(const std::string& requestedPath, const std::vector<std::string>& roots,
                          const std::string& planNonce, const VaultMeterRef& meter,
                          const MeasuredFolders* measured = nullptr, RepositoryMarkers* markers = nullptr) const;
  // The folder `name` of the open folder `parentFd`, at `path`, that was
  // read as `status`.
  std::variant<Refusal, FolderCheck> checkFolder(int parentFd, const std::string& name, const std::string& path,
                                                 const FileStatus& status, bool inRepository,
                                                 const VaultMeterRef& meter) const;
  // `statuses`: the direct entries' measurements when already taken.
  std::variant<Refusal, FolderSizes> walkFolder(int fd, const std::string& path, std::vector<DirectoryEntry> entries,
                                                std::vector<std::optional<FileStatus>> statuses,
                                                const FileStatus& folder, bool inRepository,
                                                const VaultMeterRef& meter) const;

  // Just before an item moves: throws CleanerError SafetyViolation "vault
  // denied: <reason>" unless it may move now. The re-checks of one move may
  // share `markers`.
  void revalidate(const VaultPlanItem& item, const std::string& planNonce, const VaultMeterRef& meter,
                  RepositoryMarkers* markers = nullptr) const;

  // Judges every path on up to four threads; one item per path, in request
  // order, all with one fresh nonce. Blocks until done; throws only
  // CleanerError OperationCancelled, when the meter's stop was asked for.
  // Roots "~" and "~/..." are expanded; no roots means the home folder only.
  VaultPlan makePlan(const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                     const VaultMeterRef& meter, const MeasuredFolders* measured = nullptr) const;
  // What a plan of `paths` with the one granted root refuses, each refused
  // path once with its reason: what every screen marks as not movable.
  std::map<std::string, Refusal> refusals(const std::vector<std::string>& paths, const std::string& grantedRoot) const;

 private:
  VaultPolicy(std::string home, std::shared_ptr<const PathPolicy> paths, std::vector<std::string> systemRoots,
              VCSIgnoreCheck vcsIgnore, int64_t walkEntryLimit, DatalessPredicate dataless);

  std::string expandTilde(const std::string& path) const;
  // What checkFolder's walk would refuse in a folder measured as `walk`.
  std::optional<Refusal> measuredDenyReason(const std::string& path, const MeasuredWalk& walk, bool inRepository) const;
  // The rules about where a path lies (system roots, the home folder, the
  // protected folders, the Trash), given its folded form.
  std::optional<Refusal> placeDenyReason(const std::string& path, std::string_view folded) const;
  // Fills `rules` (its folded path set) with the names refused among the
  // entries of a folder; false where names cannot tell.
  bool namesRefusedIn(EntryRules& rules, const std::string& folder, bool allowed) const;
  // Whether the folded path is the home, lies in it or above it, where the
  // home's own rules meet those of a system folder it lies in.
  bool meetsHomeBelowSystemRoot(std::string_view folded) const;

  std::shared_ptr<const PathPolicy> paths_;
  std::string home_;
  std::vector<std::string> systemRoots_;
  VCSIgnoreCheck vcsIgnore_;
  std::string foldedHome_;
  std::vector<std::string> foldedSystemRoots_;
  bool homeBelowSystemRoot_ = false;  // the home lies inside a system root
  int64_t walkEntryLimit_ = kWalkEntryLimit;
  DatalessPredicate dataless_;
};

// Whether an item shown at `plannedBytes` now has more than a tenth plus
// 4096 bytes more; never when that limit would pass 64 bits.
bool grewBeyondTolerance(uint64_t plannedBytes, uint64_t nowBytes);

// "<entry count>|<name:inode,...>|<change time seconds>" of a folder's direct
// entries (inode 0 for an entry that cannot be read).
std::string folderFingerprint(int fd, const std::vector<DirectoryEntry>& entries, int64_t changeSeconds);

}  // namespace bm
