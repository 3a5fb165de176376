#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "assistant/FolderReviewEntries.h"
#include "assistant/FolderReviewRecords.h"
#include "assistant/FolderReviewVerification.h"
#include "fs/InventoryNode.h"
#include "platform/Date.h"
#include "scan/CatalogIndex.h"
#include "vault/VaultPlanItem.h"

namespace bm {

class PathPolicy;

// The steps of one folder review that run on a worker: the measuring walk
// and what is built from it before the assistant is asked, and the checks of
// its answer afterwards. Each is a plain blocking function.

// Limits of the measuring walk.
inline constexpr int kReviewTreeDepthLimit = 4;
inline constexpr int kReviewTreeNodeBudget = 20'000;
inline constexpr uint64_t kReviewDetailFloor = 268'435'456;  // 256 MiB; also the entries' minimum
inline constexpr std::chrono::seconds kReviewTimeLimit{120};

// Measures the folder without following a link: a location `paths` protects
// or anything but a real folder is refused (CleanerError), a walk past the
// deadline gives an incomplete tree, `stop` throws OperationCancelled.
InventoryNode collectReviewTree(const PathPolicy& paths, const std::string& path,
                                std::chrono::system_clock::time_point deadline, std::stop_token stop = {});

struct SparseFiles {
  int64_t count = 0;
  uint64_t apparentBytes = 0;  // apparent size, as file managers show it
  uint64_t diskBytes = 0;
  bool operator==(const SparseFiles&) const = default;
};
// The tree's files of at least 1 GiB apparent size and four times their size
// on disk (sums saturate).
SparseFiles countSparseFiles(const InventoryNode& tree);

// A measured folder with everything the assistant is asked from.
struct PreparedFolderReview {
  std::string root;          // as the review was asked for
  std::string measuredPath;  // the tree's own path
  uint64_t rootBytes = 0;
  Date reviewedAt;
  std::vector<FolderReviewEntry> entries;
  FolderReviewFacts facts;
  SparseFiles sparse;
  std::string sentFacts;  // the facts laid out for reading
};
PreparedFolderReview prepareFolderReview(const std::string& root, const InventoryNode& tree, const PathPolicy& paths,
                                         Date now);

// Plans the paths of suggestions with the vault; blocking.
using SuggestionPlanner = std::function<VaultPlan(const std::vector<std::string>& paths)>;
// The vault's own planner for the home of `homePaths`, the one granted root.
SuggestionPlanner defaultSuggestionPlanner(std::shared_ptr<const PathPolicy> homePaths);

// Every path of the suggestions, suggestion after suggestion.
std::vector<std::string> suggestionPaths(const std::vector<VerifiedSuggestion>& suggestions);
// Drops each suggestion with a path at a location the catalogue knows.
void dropCatalogueSuggestions(std::vector<VerifiedSuggestion>& suggestions, const CatalogIndex& catalogIndex);

// The answer verified against the entries (by `paths`), cleared of
// catalogue locations and narrowed or blocked by the vault's plan.
VerifiedAnswer checkFolderReviewAnswer(const PreparedFolderReview& review, const FolderReviewAnswer& answer,
                                       const CatalogIndex& catalogIndex, const SuggestionPlanner& planner,
                                       const PathPolicy& paths, Date now);

// The paths once each, without those inside another of them, in their first
// order: what one move may be asked to plan.
std::vector<std::string> outermostPaths(const std::vector<std::string>& paths);

}  // namespace bm
