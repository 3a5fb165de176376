#include "worth/WorthALookRules.h"

#include <algorithm>
#include <unordered_set>

#include "base/SaturatingAdd.h"

namespace bm::worthRules {
LargeOldReport withoutMoved(LargeOldReport report, const std::set<std::string>& moved) {
  std::erase_if(report.items, [&](const LargeOldItem& item) { return moved.contains(item.path); });
  return report;
}

DuplicateReport withoutMoved(DuplicateReport report, const std::set<std::string>& moved) {
  for (DuplicateGroup& group : report.groups) {
    std::erase_if(group.files, [&](const DuplicateFile& file) { return moved.contains(file.path); });
    if (moved.contains(group.suggestedKeep) && !group.files.empty()) group.suggestedKeep = group.files.front().path;
  }
  // A group whose copies only the vault holds back stays listed: it says why
  // nothing of it can go.
  std::erase_if(report.groups,
                [](const DuplicateGroup& group) { return group.files.size() < 2 || group.sharesEverything(); });
  return report;
}

uint64_t worthBytes(const std::optional<LargeOldReport>& largeOld, const std::optional<DuplicateReport>& duplicates) {
  uint64_t total = 0;
  std::unordered_set<std::string> counted;
  if (largeOld)
    for (const LargeOldItem& item : largeOld->items) {
      total = saturatingAdd(total, item.physicalBytes);
      counted.insert(item.path);
    }
  if (duplicates)
    for (const DuplicateGroup& group : duplicates->groups)
      for (const DuplicateFile& copy : group.extraCopies())
        if (!counted.contains(copy.path)) total = saturatingAdd(total, copy.physicalBytes);
  return total;
}

std::set<std::string> keepOneCopyEach(const std::set<std::string>& selection, const DuplicateReport& report) {
  std::set<std::string> kept;
  for (const DuplicateGroup& group : report.groups) {
    // The keep always stays; so does one copy of a group that lost track of
    // its keep.
    std::vector<std::string> ticked;
    for (const DuplicateFile& file : group.files)
      if (selection.contains(file.path) && file.path != group.suggestedKeep) ticked.push_back(file.path);
    if (!ticked.empty() && ticked.size() == group.files.size()) ticked.pop_back();
    kept.insert(ticked.begin(), ticked.end());
  }
  return kept;
}

std::vector<VaultPlanItem> keepingACopy(const std::vector<VaultPlanItem>& items, const DuplicateReport& report,
                                        const std::set<std::string>& going) {
  std::map<std::string, const DuplicateGroup*> groupOf;
  for (const DuplicateGroup& group : report.groups)
    for (const DuplicateFile& file : group.files) groupOf.emplace(file.path, &group);
  std::set<std::string> gone = going;
  std::vector<VaultPlanItem> kept;
  for (const VaultPlanItem& item : items) {
    auto found = groupOf.find(item.requestedPath);
    if (found != groupOf.end()) {
      const std::vector<DuplicateFile>& files = found->second->files;
      const bool copyStays = std::any_of(files.begin(), files.end(), [&](const DuplicateFile& file) {
        return file.path != item.requestedPath && !gone.contains(file.path);
      });
      if (!copyStays) continue;
    }
    gone.insert(item.requestedPath);
    kept.push_back(item);
  }
  return kept;
}

}  // namespace bm::worthRules
