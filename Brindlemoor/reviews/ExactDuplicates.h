#pragma once

#include <map>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "reviews/DuplicateModel.h"

namespace bm {

// The operations of a duplicates review.
namespace ExactDuplicates {

// Walks one picked folder afresh (packages skipped, clone identifiers read,
// 6 workers, 400,000 candidates). Throws CleanerError OperationCancelled
// when the walk was cancelled or `stop` now says so.
DuplicateCandidates collect(const DuplicateScope& scope, const DuplicateOptions& options, const std::stop_token& stop,
                            const ReviewProgressHandler& progress);

DuplicateReport compare(DuplicateCandidates candidates, const DuplicateOptions& options, const std::stop_token& stop,
                        const ReviewProgressHandler& progress);

DuplicateReport find(const DuplicateScope& scope, const DuplicateOptions& options, const std::stop_token& stop,
                     const ReviewProgressHandler& progress);

// The folders whose copies are kept first, folded: the user's documents,
// desktop, pictures, videos and music folders as the user-dirs.dirs of the
// scope's configuration folder names them (translated names included), else
// their usual names below its home.
std::vector<std::string> preferredKeepFolders(const DuplicateScope& scope);

// The copy to keep: one in a preferred folder over one outside; then the
// oldest; then the shorter path; then the path that sorts first.
std::string suggestedKeep(const std::vector<DuplicateFile>& files, const std::vector<std::string>& preferredFolders);

// The keep first, then the oldest copy, then by path.
void putKeepFirst(DuplicateGroup& group);
// Most space freed first; equal amounts by the larger copies, then by the
// first copy's path (an id depends on inode numbers).
void orderGroups(std::vector<DuplicateGroup>& groups);

// The report once the vault judged its copies: the copies in `staying` may
// not move, those in `programs` are started by a program, those in
// `usedInstallers` the Sweep takes as installers already used (by the app
// each installed). Each group keeps the copy a program starts; else, when a
// copy stays anyway, one of those (then every copy that may move is extra);
// else its suggested keep. A used installer stays nowhere, so it is kept
// only when every copy is one. A group where no copy may move frees nothing
// but stays listed. Copies in `changed` (gone or changed since the
// comparison) leave their group, and a group left with one copy leaves the
// report.
DuplicateReport settleKeepers(DuplicateReport report, const std::set<std::string>& staying,
                              const std::set<std::string>& changed, const std::map<std::string, ProgramUse>& programs,
                              const std::map<std::string, std::string>& usedInstallers = {});

}  // namespace ExactDuplicates

}  // namespace bm
