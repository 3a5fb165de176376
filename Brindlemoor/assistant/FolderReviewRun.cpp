/*
 * Does the worker side of a folder review in two halves. Before the assistant is asked,
 * collectReviewTree measures the folder and prepareFolderReview turns that tree into entries,
 * facts and a readable copy of the facts. Afterwards checkFolderReviewAnswer takes the decoded
 * answer through verification, the catalogue and the planner, in that order. The
 * PreparedFolderReview ties the halves together: the ids in an answer have a meaning only against
 * its entries. outermostPaths stands apart and reduces a list of paths before a move.
 */
#include "assistant/FolderReviewRun.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "assistant/FolderReviewFactsBuilder.h"
#include "assistant/IntelligenceFacts.h"
#include "assistant/PathAncestors.h"
#include "base/CleanerError.h"
#include "base/SaturatingAdd.h"
#include "cleanup/Target.h"
#include "fs/CoreFileSystem.h"
#include "fs/HardlinkLedger.h"
#include "fs/PathPolicy.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"

namespace bm {
namespace {

CleanerError notARealFolder(const std::string& path) {
  return CleanerError::safetyViolation("Expected a non-symlink directory: " + path);
}

// Only files are judged. A folder's own totals are passed over, so no bytes are added twice.
void addSparse(const InventoryNode& node, SparseFiles& sparse) {
  if (node.isDirectory) {
    for (const InventoryNode& child : node.children) addSparse(child, sparse);
    return;
  }
  if (!isSparseSize(node.logicalBytes, node.physicalBytes)) return;
  ++sparse.count;
  sparse.apparentBytes = saturatingAdd(sparse.apparentBytes, node.logicalBytes);
  sparse.diskBytes = saturatingAdd(sparse.diskBytes, node.physicalBytes);
}

}  // namespace

InventoryNode collectReviewTree(const PathPolicy& paths, const std::string& path,
                                std::chrono::system_clock::time_point deadline, std::stop_token stop) {
  if (stop.stop_requested()) throw CleanerError::operationCancelled();
  // Normalised first, so that the protection check, the open and the walk all work on the same
  // path.
  const std::string normalized = paths.normalizeUserPath(path);
  if (paths.isProtectedPath(normalized, true)) throw CleanerError::safetyViolation("Protected location: " + normalized);
  std::optional<OpenedParent> parent = CoreFileSystem::openParent(normalized);
  if (!parent || parent->name.empty()) throw notARealFolder(normalized);
  // Looks the name up through the parent's open descriptor, the same one the walk starts from, so
  // the path above it is not resolved a second time between the check and the measuring.
  const std::optional<FileStatus> status = CoreFileSystem::statEntry(parent->fd.get(), parent->name, normalized);
  if (!status || !status->isDirectory()) throw notARealFolder(normalized);
  HardlinkLedger ledger;
  bool finished = true;
  int retained = 0;
  InventoryNode tree = CoreFileSystem::buildInventoryTree(paths, parent->fd.get(), parent->name, normalized, *status, 0,
                                                          ledger, deadline, finished, retained, kReviewTreeDepthLimit,
                                                          kReviewTreeNodeBudget, kReviewDetailFloor, stop);
  // Both have to hold: a walk cut short makes the tree incomplete even if its root node says
  // otherwise.
  tree.isComplete = finished && tree.isComplete;
  return tree;
}

SparseFiles countSparseFiles(const InventoryNode& tree) {
  SparseFiles sparse;
  addSparse(tree, sparse);
  return sparse;
}

PreparedFolderReview prepareFolderReview(const std::string& root, const InventoryNode& tree, const PathPolicy& paths,
                                         Date now) {
  PreparedFolderReview review;
  review.root = root;
  review.measuredPath = tree.path;
  review.rootBytes = tree.physicalBytes;
  review.reviewedAt = now;
  review.entries = buildFolderReviewEntries(tree, kReviewDetailFloor, paths);
  review.facts = buildFolderReviewFacts(tree, review.entries, paths.home(), now);
  review.sparse = countSparseFiles(tree);
  review.sentFacts = prettyPrintedJSON(encodeFactsJSON(review.facts));
  return review;
}

SuggestionPlanner defaultSuggestionPlanner(std::shared_ptr<const PathPolicy> homePaths) {
  auto policy = std::make_shared<const VaultPolicy>(VaultPolicy::defaultPolicy(homePaths));
  // The closure owns a share of the policy and its own copy of the home path, so the planner stays
  // usable after this function returns, and copies of it share one policy.
  return [policy, home = homePaths->home()](const std::vector<std::string>& paths) {
    return policy->makePlan(paths, {home}, VaultMeterRef{});
  };
}

std::vector<std::string> suggestionPaths(const std::vector<VerifiedSuggestion>& suggestions) {
  std::vector<std::string> paths;
  for (const VerifiedSuggestion& suggestion : suggestions)
    paths.insert(paths.end(), suggestion.paths.begin(), suggestion.paths.end());
  return paths;
}

// One known path is enough to drop the whole suggestion; it is not narrowed to its other paths.
void dropCatalogueSuggestions(std::vector<VerifiedSuggestion>& suggestions, const CatalogIndex& catalogIndex) {
  std::erase_if(suggestions, [&](const VerifiedSuggestion& suggestion) {
    return std::any_of(suggestion.paths.begin(), suggestion.paths.end(),
                       [&](const std::string& path) { return catalogIndex.lookup(path) != nullptr; });
  });
}

VerifiedAnswer checkFolderReviewAnswer(const PreparedFolderReview& review, const FolderReviewAnswer& answer,
                                       const CatalogIndex& catalogIndex, const SuggestionPlanner& planner,
                                       const PathPolicy& paths, Date now) {
  VerifiedAnswer checked =
      verifyFolderReviewAnswer(answer.suggestions, answer.keep, review.measuredPath, review.entries, paths, now);
  dropCatalogueSuggestions(checked.suggestions, catalogIndex);
  // Said, never dropped without a word.
  checked.leftOut = answer.droppedSuggestions + static_cast<int64_t>(answer.suggestions.size()) -
                    static_cast<int64_t>(checked.suggestions.size());
  // leftOut is settled before planning, because a suggestion the plan blocks stays in the list.
  // With droppedSuggestions at 2, five suggestions received and three remaining it is 2 + 5 - 3 =
  // 4. The planner is not called when nothing remains.
  if (!checked.suggestions.empty()) {
    const VaultPlan plan = planner(suggestionPaths(checked.suggestions));
    checked.suggestions = applyVaultPlan(std::move(checked.suggestions), plan.items);
  }
  return checked;
}

std::vector<std::string> outermostPaths(const std::vector<std::string>& paths) {
  // The full set is built first so that a folder also swallows paths listed before it: /a/b, /a,
  // /a/c, /a gives just /a. The views point into the argument, which outlives both sets.
  const std::unordered_set<std::string_view> all(paths.begin(), paths.end());
  std::unordered_set<std::string_view> taken;
  std::vector<std::string> outermost;
  for (const std::string& path : paths) {
    if (taken.contains(path)) continue;
    if (anyAncestor(path, [&](std::string_view folder) { return all.contains(folder); })) continue;
    taken.insert(path);
    outermost.push_back(path);
  }
  return outermost;
}

}  // namespace bm
