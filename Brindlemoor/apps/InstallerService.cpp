/*
 * Plans used installers and moves the chosen ones to the Trash. reclaim() turns each planned item
 * into a move with its own check, and hands the batch to TrashMover, whose record supplies the
 * returned totals. The check repeats the lane's judgement and then compares the file's identity,
 * so a stale item is refused by itself.
 */
#include "apps/InstallerService.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "base/LstatIdentityToken.h"
#include "base/SaturatingAdd.h"
#include "platform/Trash.h"

namespace bm {

InstallerService::InstallerService(AppsEnvironment environment) : env_(std::move(environment)) {}

InstallerLane InstallerService::lane() const {
  return {env_.folders.downloads, env_.folders, nullptr};
}

InstallerPlan InstallerService::plan() const {
  return lane().plan();
}

InstallerService::Reclaimed InstallerService::reclaim(const std::vector<InstallerPlanItem>& items,
                                                      const std::string& planNonce,
                                                      const std::optional<JournalContext>& context,
                                                      ReclaimJournal* journal) const {
  Reclaimed reclaimed;
  TrashMover::Request move;
  // The installed apps are read at most once for the run, when a re-check
  // first needs them (a Flatpak bundle), not once per installer.
  struct Installed {
    // Guards `catalog`, so checks running at the same time would still read it once.
    std::mutex lock;
    std::optional<InstalledBundleCatalog> catalog;
  };
  const InstallerLane checking = lane();
  auto installed = std::make_shared<Installed>();
  for (const InstallerPlanItem& item : items) {
    MoveItem moving;
    moving.path = item.path;
    ExpectedIdentity& identity = moving.identity.emplace();
    identity.device = item.identity.dev;
    identity.inode = item.identity.ino;
    moving.physicalBytes = moving.freeableBytes = item.physicalBytes;
    // Holds references to the lane, the caller's item and the token, so it must not be called
    // after reclaim() returns.
    moving.check = [&checking, installed, &item, &planNonce]() -> std::optional<MoveRefusal> {
      try {
        checking.revalidate(item, planNonce, [&checking, installed]() -> const InstalledBundleCatalog& {
          std::lock_guard<std::mutex> once(installed->lock);
          if (!installed->catalog) installed->catalog = checking.installedApps();
          return *installed->catalog;
        });
      } catch (const RefusedError& refused) {
        return MoveRefusal{MoveItemKind::refused, refused.refusal(), {}};
      } catch (const std::exception& error) {
        return MoveRefusal{MoveItemKind::refused, std::nullopt, error.what()};
      }
      // Revalidation can take a while when package tools run, so the path is compared once more
      // with the planned device and inode.
      if (lstatIdentityToken(item.path) != deviceInodeText(item.identity.dev, item.identity.ino))
        return MoveRefusal{MoveItemKind::changed, RefusalKind::identityChanged, {}};
      return std::nullopt;
    };
    move.items.push_back(std::move(moving));
  }
  // Nothing to move leaves a default result, without calling the mover.
  if (move.items.empty()) return reclaimed;
  move.trash = env_.trash;
  move.journal = journal ? journal : env_.journal;
  move.context = context;
  reclaimed.record = TrashMover::move(move);
  reclaimed.bytes = reclaimed.record.movedBytes;
  reclaimed.count = reclaimed.record.movedCount();
  return reclaimed;
}

TrashEmptied emptyTrashOneAtATime(Trash& trash, const TrashEmptying& asked) {
  // Shared by all callers, whichever Trash they pass.
  static std::mutex oneAtATime;
  std::lock_guard<std::mutex> lock(oneAtATime);
  return trash.empty(asked);
}

}  // namespace bm
