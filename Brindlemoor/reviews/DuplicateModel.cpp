/*
 * Decides which files a duplicates review takes in and works out what its groups could free. The
 * scope turns a root and a home into walk rules, and the same rules filter a home walk that was
 * already made. The sums of groups and reports rest on one test: a copy counts when it is not the
 * keep and shares no storage.
 */
#include "reviews/DuplicateModel.h"

#include <unistd.h>

#include <algorithm>

#include "base/SaturatingAdd.h"
#include "fs/ProtectedPlaces.h"
#include "reviews/ReviewPaths.h"

namespace bm {
bool DuplicateScope::isWholeHome() const {
  return normalisedFolderPath(root) == normalisedFolderPath(home);
}

ReviewScope DuplicateScope::reviewScope() const {
  const std::string folder = normalisedFolderPath(root);
  const std::string homeFolder = normalisedFolderPath(home);
  std::vector<ReviewScope::Rule> rules;
  // Secrets, mail and messages, cloud folders, other apps' libraries, caches
  // and the Trash.
  for (const std::string& relative : protectedPlacesFor(PlaceUse::duplicatesExclusion))
    rules.push_back({homeFolder + "/" + relative, false});
  // A Trash folder at the top of a mounted file system carries the user's number, as when home is
  // a mount of its own.
  rules.push_back({homeFolder + "/.Trash-" + std::to_string(::getuid()), false});
  const bool whole = folder == homeFolder;
  return ReviewScope({folder}, std::move(rules), ReviewScope::defaultSkippedNames(),
                     whole ? std::vector<std::string>{homeFolder} : std::vector<std::string>{});
}

// Capped by the physical size: 8 MiB private of 5 MiB physical counts as 5.
uint64_t DuplicateFile::freeableBytes() const {
  return privateBytes ? std::min(*privateBytes, physicalBytes) : physicalBytes;
}

std::vector<DuplicateFile> DuplicateGroup::extraCopies(const std::string& keep) const {
  std::vector<DuplicateFile> extras;
  for (const DuplicateFile& file : files)
    if (file.path != keep && !file.isShared()) extras.push_back(file);
  return extras;
}

// Also true for a group with no copy beside the keep.
bool DuplicateGroup::sharesEverything() const {
  for (const DuplicateFile& file : files)
    if (file.path != suggestedKeep && !file.isShared()) return false;
  return true;
}

// Must pass over the same copies as extraCopies, or the bytes and the count of a report would
// disagree.
uint64_t DuplicateGroup::extraBytes() const {
  uint64_t total = 0;
  for (const DuplicateFile& file : files)
    if (file.path != suggestedKeep && !file.isShared()) total = saturatingAdd(total, file.freeableBytes());
  return total;
}

std::string DuplicateGroup::fileName() const {
  return files.empty() ? std::string() : fileNameOf(files.front().path);
}

uint64_t DuplicateReport::extraBytes() const {
  uint64_t total = 0;
  for (const DuplicateGroup& group : groups) total = saturatingAdd(total, group.extraBytes());
  return total;
}

int64_t DuplicateReport::extraCopyCount() const {
  int64_t count = 0;
  for (const DuplicateGroup& group : groups) count += static_cast<int64_t>(group.extraCopies().size());
  return count;
}

DuplicateCandidates DuplicateCandidates::fromHomeWalk(const ReviewHomeWalk& homeWalk, const std::string& configHome) {
  DuplicateCandidates made;
  made.scope = DuplicateScope{homeWalk.home, homeWalk.home, configHome};
  made.started = homeWalk.started;
  const ReviewScope scope = made.scope.reviewScope();
  made.walk = homeWalk.result;
  // The counts and warnings of the home walk stay; the candidates alone are filled anew, in walk
  // order.
  made.walk.candidates.clear();
  for (const ReviewCandidate& candidate : homeWalk.result.candidates) {
    if (candidate.isPackage) continue;
    if (scope.classify(parentFolderOf(candidate.path)) == ReviewScope::Placement::inside)
      made.walk.candidates.push_back(candidate);
  }
  return made;
}

}  // namespace bm
