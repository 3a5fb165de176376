/*
 * Finds files with equal content in a scope and settles which copy of each group stays. Candidates
 * flow from collect, which walks the folders, to compare, which hands them to a DuplicateComparer;
 * find joins the two. settleKeepers then takes a finished report and what is known about its
 * paths, drops copies that no longer count, and chooses the keep again where needed. Within it the
 * order matters: suggestedKeep sets the path, putKeepFirst moves that file to the front, and
 * orderGroups reads the front file to break ties.
 */
#include "reviews/ExactDuplicates.h"

#include <algorithm>

#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "platform/Unicode.h"
#include "platform/UserDirectories.h"
#include "reviews/DuplicateComparer.h"
#include "reviews/ReviewPaths.h"
#include "reviews/ReviewWalk.h"

namespace bm::ExactDuplicates {

// The scope is copied so that its root can be normalised; the candidates carry this copy, not the
// caller's spelling.
DuplicateCandidates collect(const DuplicateScope& picked, const DuplicateOptions& options, const std::stop_token& stop,
                            const ReviewProgressHandler& progress) {
  // Taken before the walk, so the time marks its start and not its end.
  const Date started = Date::now();
  DuplicateScope scope = picked;
  scope.root = normalisedFolderPath(scope.root);
  ReviewWalkResult walk = walkForReview(scope.reviewScope(), options.minimumBytes, ReviewPackageHandling::skip, true,
                                        options.walkBudget, stop, progress);
  return DuplicateCandidates{scope, std::move(walk), started};
}

DuplicateReport compare(DuplicateCandidates candidates, const DuplicateOptions& options, const std::stop_token& stop,
                        const ReviewProgressHandler& progress) {
  DuplicateComparer comparer{
      .candidates = std::move(candidates), .options = options, .stop = stop, .progress = progress};
  return comparer.run();
}

// The same stop token and progress handler serve both stages, so a stop asked for during the walk
// is still seen by the comparison.
DuplicateReport find(const DuplicateScope& scope, const DuplicateOptions& options, const std::stop_token& stop,
                     const ReviewProgressHandler& progress) {
  return compare(collect(scope, options, stop, progress), options, stop, progress);
}

// Returns the folders folded for comparison, so a path must be folded too before it is tested
// against them, as suggestedKeep does.
std::vector<std::string> preferredKeepFolders(const DuplicateScope& scope) {
  const std::string& home = scope.home;
  HomePaths reviewed{home, {}};
  reviewed.configHome = scope.configHome;
  const std::vector<UserDirectoryEntry> configured = userDirectoryEntries(reviewed);
  std::vector<std::string> folders;
  for (const ProtectedPlace& place : protectedPlaces()) {
    if (!place.has(PlaceUse::keepFirst)) continue;
    std::string folder = home + "/" + std::string(place.relative);
    // The place under the home folder is only the default: a configured user directory with the
    // same key replaces it, wherever it lies.
    for (const UserDirectoryEntry& entry : configured)
      if (entry.key == place.xdgKey) folder = entry.folder;
    folders.push_back(foldedForComparison(folder));
  }
  return folders;
}

// The rules apply in turn, each only when the one before ties: in a preferred folder, older,
// shorter path, smaller path. A copy in a preferred folder therefore wins over an older one
// outside. All preferred folders weigh the same, whatever their order. An empty list gives an
// empty path.
std::string suggestedKeep(const std::vector<DuplicateFile>& files, const std::vector<std::string>& preferredFolders) {
  if (files.empty()) return {};
  auto isPreferred = [&](const DuplicateFile& file) {
    const std::string folded = foldedForComparison(file.path);
    for (const std::string& folder : preferredFolders)
      if (pathIsWithin(folded, folder)) return true;
    return false;
  };
  const DuplicateFile* best = &files.front();
  bool bestPreferred = isPreferred(*best);
  for (size_t i = 1; i < files.size(); ++i) {
    const DuplicateFile& file = files[i];
    const bool preferred = isPreferred(file);
    bool replaces = false;
    if (preferred != bestPreferred) {
      // The two differ here, so the new file wins exactly when it is the preferred one.
      replaces = preferred;
    } else if (file.born != best->born) {
      replaces = file.born < best->born;
    } else if (file.path.size() != best->path.size()) {
      replaces = file.path.size() < best->path.size();
    } else {
      // The last tie goes to the path itself, so copies alike in all else do not depend on the
      // order of the list.
      replaces = file.path < best->path;
    }
    if (replaces) {
      best = &file;
      bestPreferred = preferred;
    }
  }
  return best->path;
}

// Needs `suggestedKeep` to be settled already. If it names no file of the group, the files are
// simply ordered from oldest to newest, then by path.
void putKeepFirst(DuplicateGroup& group) {
  std::stable_sort(group.files.begin(), group.files.end(), [&](const DuplicateFile& a, const DuplicateFile& b) {
    const bool aKeep = a.path == group.suggestedKeep;
    const bool bKeep = b.path == group.suggestedKeep;
    if (aKeep != bKeep) return aKeep;
    if (a.born != b.born) return a.born < b.born;
    return a.path < b.path;
  });
}

void orderGroups(std::vector<DuplicateGroup>& groups) {
  std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
    const uint64_t x = a.extraBytes();
    const uint64_t y = b.extraBytes();
    if (x != y) return x > y;
    // Equal (often nothing may go): the larger copies first, then by place;
    // the id holds inode numbers, which differ between two equal homes.
    if (a.size != b.size) return a.size > b.size;
    // The front file is the keep once putKeepFirst has run, so groups that tie are ordered by the
    // path that stays. The id stands in for a group without files.
    const std::string& aPath = a.files.empty() ? a.id : a.files.front().path;
    const std::string& bPath = b.files.empty() ? b.id : b.files.front().path;
    if (aPath != bPath) return aPath < bPath;
    return a.id < b.id;
  });
}

// The sets and maps are looked up by exact path, so their keys must be spelled as in the report.
// The report is taken by value and returned changed.
DuplicateReport settleKeepers(DuplicateReport report, const std::set<std::string>& staying,
                              const std::set<std::string>& changed, const std::map<std::string, ProgramUse>& programs,
                              const std::map<std::string, std::string>& usedInstallers) {
  const std::vector<std::string> preferred = preferredKeepFolders(report.scope);
  // A copy gone or changed since the comparison is no copy: it can neither be
  // the one that stays nor count as one.
  for (DuplicateGroup& group : report.groups)
    std::erase_if(group.files, [&](const DuplicateFile& file) { return changed.contains(file.path); });
  // Counted after the changed copies are gone: a group of three that lost two has one file left,
  // which duplicates nothing.
  std::erase_if(report.groups, [](const DuplicateGroup& group) { return group.files.size() < 2; });
  for (DuplicateGroup& group : report.groups) {
    std::vector<DuplicateFile> started;
    std::vector<DuplicateFile> refused;
    std::vector<DuplicateFile> remaining;
    for (DuplicateFile& file : group.files) {
      // All three marks are written anew for each file, also when nothing is found, so none left
      // from an earlier call survives.
      file.mayMove = !staying.contains(file.path);
      const auto program = programs.find(file.path);
      file.startedBy = program == programs.end() ? std::nullopt : std::optional<ProgramUse>(program->second);
      const auto installer = usedInstallers.find(file.path);
      file.usedInstallerOf =
          installer == usedInstallers.end() ? std::nullopt : std::optional<std::string>(installer->second);
      // The Sweep takes a used installer: it is no copy that stays.
      if (file.usedInstallerOf) continue;
      // A used installer never gets here, so it cannot become the keep through `started` or
      // `refused`, even if it may not move. It still stays listed in `group.files`.
      remaining.push_back(file);
      if (file.startedBy) started.push_back(file);
      if (!file.mayMove) refused.push_back(file);
    }
    // Moving a copy a program starts breaks that program; a refused copy
    // stays anyway, so no copy that may move has to be kept for it. Else the
    // keep the comparison suggested stays the keep.
    const bool listed = std::any_of(remaining.begin(), remaining.end(),
                                    [&](const DuplicateFile& file) { return file.path == group.suggestedKeep; });
    // A started copy goes before a refused one. If A was suggested, B may not move and a program
    // starts C, then C becomes the keep, though B stays in place as well. Among several started
    // copies, the rules of suggestedKeep decide.
    if (!started.empty())
      group.suggestedKeep = suggestedKeep(started, preferred);
    else if (!refused.empty())
      group.suggestedKeep = suggestedKeep(refused, preferred);
    else if (!listed)
      group.suggestedKeep = suggestedKeep(remaining.empty() ? group.files : remaining, preferred);
    // The keep may have changed above, so the files are put in order again.
    putKeepFirst(group);
  }
  // Comes last, because removed files, new marks and a new front file can all shift a group's
  // place.
  orderGroups(report.groups);
  return report;
}

}  // namespace bm::ExactDuplicates
