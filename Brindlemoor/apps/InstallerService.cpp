#include "apps/InstallerService.h"

#include <map>
#include <mutex>

#include "base/LstatIdentityToken.h"
#include "base/SaturatingAdd.h"
#include "platform/Trash.h"
#include "vault/ReclaimJournal.h"
#include "vault/TrashRestore.h"

namespace bm {

InstallerService::InstallerService(AppsEnvironment environment) : env_(std::move(environment)) {}

InstallerLane InstallerService::lane() const {
  return {env_.folders.downloads, {env_.folders.applications, env_.folders.homeApplications()}, env_.folders, nullptr};
}

InstallerPlan InstallerService::plan() const {
  return lane().plan();
}

InstallerService::Reclaimed InstallerService::reclaim(const std::vector<InstallerPlanItem>& items,
                                                      const std::string& planNonce,
                                                      const std::optional<JournalContext>& context,
                                                      ReclaimJournal* journal) const {
  Reclaimed reclaimed;
  std::vector<std::string> toMove;
  std::map<std::string, uint64_t> bytes;
  for (const InstallerPlanItem& item : items) {
    try {
      lane().revalidate(item, planNonce);
    } catch (const std::exception& error) {
      reclaimed.errors.push_back(item.fileName + ": " + error.what());
      continue;
    }
    if (lstatIdentityToken(item.path) != deviceInodeText(item.identity.dev, item.identity.ino)) {
      reclaimed.errors.push_back(item.fileName + ": changed since it was checked; left in place");
      continue;
    }
    toMove.push_back(item.path);
    bytes[item.path] = item.physicalBytes;
  }
  if (toMove.empty()) return reclaimed;

  RecycleOutcome outcome;
  try {
    env_.runOnMain([&] {
      outcome = env_.recycle(toMove);
      if (context && !outcome.moved.empty())
        (journal ? *journal : env_.journalOrShared())
            .appendItems(trashedItemsFromMoves(outcome.moved, bytes, context->group, {}), context->entryID);
    });
  } catch (const std::exception& error) {
    reclaimed.errors.push_back(error.what());
    return reclaimed;
  }
  for (const auto& [path, trashed] : outcome.moved) {
    reclaimed.bytes = saturatingAdd(reclaimed.bytes, bytes[path]);
    reclaimed.count += 1;
  }
  if (outcome.error) reclaimed.errors.push_back(*outcome.error);
  return reclaimed;
}

std::optional<uint64_t> InstallerService::measureTrash() const {
  try {
    return env_.trashOrSystem().measure();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> InstallerService::emptyTrash() const {
  std::vector<std::string> errors;
  try {
    errors = emptyTrashOneAtATime(env_.trashOrSystem());
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
  if (errors.empty()) return std::nullopt;
  return errors.front();
}

std::vector<std::string> emptyTrashOneAtATime(Trash& trash) {
  static std::mutex oneAtATime;
  std::lock_guard<std::mutex> lock(oneAtATime);
  return trash.empty();
}

}  // namespace bm
