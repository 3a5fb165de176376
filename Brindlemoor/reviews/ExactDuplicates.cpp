#include "reviews/ExactDuplicates.h"

#include "fs/PathPolicy.h"
#include "fs/ProtectedPlaces.h"
#include "platform/Unicode.h"
#include "platform/UserDirectories.h"
#include "reviews/DuplicateComparer.h"
#include "reviews/ReviewPaths.h"
#include "reviews/ReviewWalk.h"

namespace bm::ExactDuplicates {

DuplicateCandidates collect(const std::string& root, const std::string& home, const DuplicateOptions& options,
                            const std::stop_token& stop, const ReviewProgressHandler& progress) {
  const Date started = Date::now();
  const DuplicateScope scope{normalisedFolderPath(root), home};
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

DuplicateReport find(const std::string& root, const std::string& home, const DuplicateOptions& options,
                     const std::stop_token& stop, const ReviewProgressHandler& progress) {
  return compare(collect(root, home, options, stop, progress), options, stop, progress);
}

std::vector<std::string> preferredKeepFolders(const std::string& home) {
  const std::vector<UserDirectoryEntry> configured = userDirectoryEntries(home);
  std::vector<std::string> folders;
  for (const ProtectedPlace& place : protectedPlaces()) {
    if (!place.has(PlaceUse::keepFirst)) continue;
    std::string folder = home + "/" + std::string(place.relative);
    for (const UserDirectoryEntry& entry : configured)
      if (entry.key == place.xdgKey) folder = entry.folder;
    folders.push_back(foldedForComparison(folder));
  }
  return folders;
}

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
      replaces = preferred;
    } else if (file.born != best->born) {
      replaces = file.born < best->born;
    } else if (file.path.size() != best->path.size()) {
      replaces = file.path.size() < best->path.size();
    } else {
      replaces = file.path < best->path;
    }
    if (replaces) {
      best = &file;
      bestPreferred = preferred;
    }
  }
  return best->path;
}

std::string suggestedKeep(const std::vector<DuplicateFile>& files, const std::string& home) {
  return suggestedKeep(files, preferredKeepFolders(home));
}

}  // namespace bm::ExactDuplicates
