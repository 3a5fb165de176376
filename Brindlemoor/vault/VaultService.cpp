/*
 * Connects the planner, the check of each item and the mover. Planning hands the request to one of
 * two planners and drops the result after a stop. A move takes the items without a deny reason,
 * gives each a check that runs the validator, compares the identity and then asks the caller's own
 * check, and passes them to the mover in one request. The mover's record is then read back by
 * position to gather the moved paths and the freeable size. The service only reads its members
 * after construction.
 */
#include "vault/VaultService.h"

#include <exception>
#include <stdexcept>

#include "base/Cancellation.h"
#include "base/CleanerError.h"
#include "base/LstatIdentityToken.h"
#include "platform/Trash.h"
#include "vault/VaultPolicy.h"
#include "vault/VaultRules.h"

namespace bm {
namespace {

constexpr size_t maxValidations = 3;

// What re-validation confirmed of the item: the Trash moves nothing else.
ExpectedIdentity checkedIdentity(const VaultPlanItem& item) {
  ExpectedIdentity identity;
  // Device and inode alone could match a new file that was given a deleted file's inode number;
  // the change and birth times tell the two apart.
  identity.device = item.dev;
  identity.inode = item.ino;
  identity.changed = FileTime{item.ctimeSec, item.ctimeNsec};
  identity.born = FileTime{item.birthtimeSec, item.birthtimeNsec};
  return identity;
}

}  // namespace

// Each move gets a copy of the same validator, so whatever that validator shares through pointers
// carries over from one move to the next.
VaultService::VaultService(Planner planner, Validator validator, Trash* trash, MeasuredPlanner measured)
    : VaultService(std::move(planner), ValidatorPerMove{[validator = std::move(validator)] { return validator; }},
                   trash, std::move(measured)) {}

VaultService::VaultService(Planner planner, ValidatorPerMove validators, Trash* trash, MeasuredPlanner measured)
    : planner_(std::move(planner)),
      validators_(std::move(validators)),
      measuredPlanner_(std::move(measured)),
      trash_(trash) {
  // Checked once here, so a move can pass the pointer on without testing it.
  if (!trash_) throw std::invalid_argument("A vault service needs a Trash.");
}

VaultService VaultService::makeDefault(std::shared_ptr<const PathPolicy> paths, Trash& trash) {
  // The three functions below share ownership of the policy, which lives as long as one of them
  // does. `trash` is kept as a plain pointer and has to outlive the service.
  auto policy = std::make_shared<const VaultPolicy>(VaultPolicy::defaultPolicy(std::move(paths)));
  return VaultService(
      [policy](const std::vector<std::string>& requested, const std::vector<std::string>& roots,
               const VaultMeterRef& meter) { return policy->makePlan(requested, roots, meter); },
      ValidatorPerMove{[policy]() -> Validator {
        // One move's re-checks ask each folder above their items once.
        auto markers = std::make_shared<RepositoryMarkers>();
        // The markers are made anew for each move, so a later move does not rely on what an
        // earlier one saw. Copies of this validator share them.
        return [policy, markers](const VaultPlanItem& item, const std::string& planNonce, const VaultMeterRef& meter) {
          policy->revalidate(item, planNonce, meter, markers.get());
        };
      }},
      &trash,
      [policy](const std::vector<std::string>& requested, const std::vector<std::string>& roots,
               const MeasuredFolders& measured,
               const VaultMeterRef& meter) { return policy->makePlan(requested, roots, meter, &measured); });
}

VaultPlan VaultService::plan(const std::vector<std::string>& paths, const std::vector<std::string>& roots,
                             const VaultMeterRef& meter, const std::stop_token& stop,
                             const MeasuredFolders* measured) const {
  throwIfStopped(stop);
  VaultPlan result =
      measured && measuredPlanner_ ? measuredPlanner_(paths, roots, *measured, meter) : planner_(paths, roots, meter);
  // A stop that came while the planner ran discards even a finished plan.
  throwIfStopped(stop);
  return result;
}

VaultMoveResult VaultService::moveToTrash(const MoveRequest& request) const {
  // Points into request.items, which has to stay unchanged until the move ends. Position i here is
  // also position i in move.items.
  std::vector<const VaultPlanItem*> allowed;
  for (const VaultPlanItem& item : request.items)
    if (!item.denied) allowed.push_back(&item);

  // One validator serves all the items and may be called from several threads at once.
  const Validator validator = validators_.make();
  TrashMover::Request move;
  move.items.reserve(allowed.size());
  for (const VaultPlanItem* item : allowed) {
    MoveItem moving;
    moving.path = item->resolvedPath;
    moving.identity = checkedIdentity(*item);
    moving.physicalBytes = item->physicalBytes;
    moving.freeableBytes = item->freeableBytes;
    // Holds references to the validator and the request, so it may run only while this method
    // does. An empty result lets the item move.
    moving.check = [&validator, item, &request]() -> std::optional<MoveRefusal> {
      try {
        validator(*item, request.planNonce, request.meter);
      } catch (const RefusedError& refused) {
        return MoveRefusal{MoveItemKind::refused, refused.refusal(), {}};
      } catch (const std::exception& error) {
        return MoveRefusal{MoveItemKind::refused, std::nullopt, error.what()};
      }
      // Comes after the validator, so an item replaced while it ran is noticed. Only device and
      // inode are compared here; the times travel in moving.identity.
      if (lstatIdentityToken(item->resolvedPath) != deviceInodeText(item->dev, item->ino))
        return MoveRefusal{MoveItemKind::changed, RefusalKind::identityChanged, {}};
      if (request.alsoCheck) {
        // Either stop ends the caller's check: the request's token or the run's meter, if there is
        // one.
        const std::function<bool()> stopped = [&request] {
          return request.stop.stop_requested() || (request.meter && request.meter->isStopped());
        };
        try {
          if (std::optional<Refusal> refusal = request.alsoCheck(*item, stopped))
            return MoveRefusal{MoveItemKind::refused, *refusal, {}};
        } catch (const std::exception& error) {
          return MoveRefusal{MoveItemKind::refused, std::nullopt, error.what()};
        }
      }
      return std::nullopt;
    };
    move.items.push_back(std::move(moving));
  }
  move.trash = trash_;
  move.journal = request.journal;
  move.context = request.context;
  move.stop = request.stop;
  // The run's own stop, read through its meter.
  if (request.meter) move.stopped = [meter = request.meter] { return meter->isStopped(); };
  move.parallelChecks = maxValidations;
  move.startElsewhere = request.startElsewhere;
  if (request.progress)
    move.progress = [&request](const MoveProgress& progress) {
      request.progress({progress.moved, progress.finished, progress.total, progress.movedBytes, progress.totalBytes});
    };

  VaultMoveResult result;
  result.record = TrashMover::move(move);
  const MoveRecord& record = result.record;
  std::vector<VaultPlanItem> movedItems;
  for (size_t i = 0; i < allowed.size(); ++i) {
    // Relies on the record holding one line for each item handed over, in the same order.
    const MovedItemRecord& line = record.items[i];
    if (line.kind != MoveItemKind::moved) continue;
    movedItems.push_back(*allowed[i]);
    // Uses the path as requested, while the record goes by the resolved one. A path requested
    // twice appears once in the set.
    result.movedPaths.insert(allowed[i]->requestedPath);
  }
  result.movedBytes = record.movedBytes;
  if (record.stopped) {
    // When both the caller's token and the meter have stopped, it counts as cancelled.
    const auto step = request.stop.stop_requested() ? MoveFailure::Step::cancelled : MoveFailure::Step::stopped;
    // The empty path marks a problem of the whole run, not of one item.
    result.record.problems.push_back(MoveProblem{"", MoveFailure{step, {}, {}}});
    result.skippedCount = record.count(MoveItemKind::skipped);
  }
  // Only moved items go in, so refused or skipped ones add nothing to the freeable size.
  result.freeableBytes = topmostFoldedPaths(movedItems);
  return result;
}

}  // namespace bm
