/*
 * Runs the reviews as background jobs and carries their results to the review models on the main
 * thread. A start drops the earlier runs, then launches the snapshot listing and one home walk
 * that feeds both file searches. Each finished search stores its report, trims ticks and
 * confirmations to match, and starts a check of what the vault would refuse. Reports are kept as
 * found and shown through a filter of moved paths, which the move runs and the journal both
 * update, so a file that is put back can reappear without a new search. Workers get copies of what
 * they need and leave the models to the main thread.
 */
#include "worth/qt/WorthALookModel.h"

#include <QPointer>
#include <QTimer>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>

#include "base/Cancellation.h"
#include "base/CleanerError.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkerPool.h"
#include "platform/qt/MainThread.h"
#include "vault/JournalLabels.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/JournalOnMainThread.h"
#include "worth/WorthALookRules.h"

namespace bm {
namespace {

using Stage = VaultReviewSession::Stage;

constexpr int kProgressIntervalMs = 100;  // at most ten updates a second

// "couldn't finish: <why>", or nothing for a stop.
template <typename Work>
auto attempt(Work&& work, std::optional<std::string>& error, bool& cancelled) -> decltype(work()) {
  // Turns exceptions into data, so that one failing search does not take down the job that also
  // carries the other's result. A stop sets only the flag and a real failure sets only the error
  // text.
  try {
    return work();
  } catch (const CleanerError& failure) {
    if (failure.isCancellation())
      cancelled = true;
    else
      error = failure.what();
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  // The empty value alone does not say why there is no result: an error means a failure, no error
  // means a stop.
  return {};
}

// Works on the text alone and never reads the disk. "/data/a/../b//" normalizes to "/data/b/", and
// the loop then drops the slash to give "/data/b". The size test keeps a bare "/" from becoming
// empty.
std::string tidyFolder(const std::string& path) {
  std::string tidy = std::filesystem::path(path).lexically_normal().string();
  while (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
  return tidy;
}

}  // namespace

// The latest progress of one run, handed to the main thread at most ten
// times a second while the run is current.
struct WorthALookModel::ProgressSlot {
  explicit ProgressSlot(const BMJob& run) : run(run) {}
  // Refers to a job owned by the model, so it may be used only after checking that the model still
  // exists.
  const BMJob& run;
  uint64_t generation = 0;  // set on the main thread once the run began
  // Guards the four fields below, which workers and the main thread share. The generation needs no
  // lock because only the main thread touches it.
  std::mutex mutex;
  std::optional<ReviewProgress> walk;
  std::optional<ReviewProgress> compare;
  // True while a delivery is pending. Reports that come in meanwhile only overwrite the stored
  // ones.
  bool scheduled = false;
  // Set once the run's result has arrived, so that a delivery still waiting on its timer cannot
  // bring back progress that was cleared.
  bool closed = false;
};

namespace {

template <class T>
T& worthService(T* given, const char* what) {
  // Throwing here makes a missing service fail at construction, before the null pointer is
  // dereferenced.
  if (!given) throw std::invalid_argument(std::string("Worth a look was given no ") + what + ".");
  return *given;
}

// What the snapshot listing found.
struct SnapshotsFound {
  LocalSnapshotListing listing;
  // Set only when the listing is unavailable and the Timeshift probe says yes.
  bool managedElsewhere = false;
};

// What the home walk and its two searches found, or why they didn't.
struct HomeFound {
  // While false, the walk's error speaks for both searches. Once true, each search has its own
  // report or error.
  bool walked = false;
  std::optional<std::string> walkError;
  std::optional<LargeOldReport> largeOld;
  std::optional<std::string> largeOldError;
  std::optional<DuplicateReport> duplicates;
  std::optional<std::string> duplicatesError;
};

struct FolderFound {
  std::optional<DuplicateReport> report;
  std::optional<std::string> error;
};

struct ProtectionFound {
  std::map<std::string, Refusal> refused;
  std::map<std::string, ProgramUse> programs;
  std::map<std::string, std::string> installers;
};

}  // namespace

// The members are initialized in the order the class declares them, so the worker pool is checked
// while building the first review model, before the later ones dereference it.
WorthALookModel::WorthALookModel(Environment env, QObject* parent)
    : QObject(parent),
      env_(std::move(env)),
      largeOld_(env_.paths, vaultReviewProtection(env_.paths), worthService(env_.workers, "worker pool")),
      duplicates_(vaultReviewProtection(env_.paths), *env_.workers),
      snapshots_(env_.finders.snapshots, worthService(env_.workCenter, "work center"), env_.workers->runner()),
      homeRun_(this, worthService(env_.workers, "worker pool")),
      snapshotsRun_(this, *env_.workers),
      folderRun_(this, *env_.workers),
      protectionRun_(this, *env_.workers) {
  worthService(env_.journal, "journal");
  journalObserver_ =
      followJournalOnMainThread(*env_.journal, this, [](WorthALookModel& model) { model.followJournal(); });
  // Must come before the scope and the move runs' environment below, which both copy the home
  // folder.
  if (env_.home.empty()) env_.home = env_.paths->home();
  // The Trash is required only on this path; a caller that hands in a vault may leave it null.
  if (!env_.vault)
    env_.vault =
        std::make_shared<VaultService>(VaultService::makeDefault(env_.paths, worthService(env_.trash, "Trash")));
  duplicates_.setScope({env_.home, env_.home});
  snapshots_.timeshiftProbe = env_.finders.timeshift;

  ReviewMoveRun::Environment runEnv{env_.vault, env_.workCenter, env_.journal, env_.workers, env_.home};
  largeOldRun_ = std::make_unique<ReviewMoveRun>(tr("Large & old files"), journalLabel(JournalLabel::largeOld),
                                                 largeOld_.session(), runEnv);
  duplicatesRun_ = std::make_unique<ReviewMoveRun>(tr("Exact duplicates"), journalLabel(JournalLabel::duplicates),
                                                   duplicates_.session(), runEnv);
  // The guard turns null when the model goes away, and a callback that still fires then does
  // nothing.
  QPointer<WorthALookModel> self(this);
  auto refused = [self](const std::map<std::string, Refusal>& refusals) {
    if (self) self->mergeRefusals(refusals);
  };
  largeOldRun_->onRefused = refused;
  duplicatesRun_->onRefused = refused;
  // Asked for at the moment the run needs them, so the identities come from the review as it
  // stands then, not as it was at construction.
  largeOldRun_->currentExpected = [this] { return largeOld_.expectedIdentities(); };
  duplicatesRun_->currentExpected = [this] { return duplicates_.expectedIdentities(); };
  largeOldRun_->onMoved = [self](const std::set<std::string>& moved) {
    if (self) self->largeOldMoved(moved);
  };
  duplicatesRun_->onMoved = [self](const std::set<std::string>& moved) {
    if (self) self->duplicatesMoved(moved);
  };
  // One copy of every group stays, whichever review moves: a move never
  // takes a copy whose other copies are going with it or elsewhere.
  // Copies of one group ticked together: every one of them moves but the
  // last, which stays.
  largeOldRun_->trimMove = [this](std::vector<VaultPlanItem> items) {
    if (!duplicates_.report()) return items;
    return worthRules::keepingACopy(items, *duplicates_.report(), duplicatesRun_->moving());
  };
  // Mirrors the trim above with the runs swapped: each review has to know what the other is
  // moving. If a group has copies a and b and the large-file run is moving a, a plan here that
  // holds b must count a as gone.
  duplicatesRun_->trimMove = [this](std::vector<VaultPlanItem> items) {
    if (!duplicates_.report()) return items;
    return worthRules::keepingACopy(items, *duplicates_.report(), largeOldRun_->moving());
  };

  // Right before each copy moves, a copy that stays is checked on disk:
  // deleted, replaced or rewritten since the listing, it no longer keeps the
  // bytes, and the copy stays too.
  auto copyStays = [this](const ReviewMoveRun& other) {
    // Works in two steps. The outer function reads the models and gathers a fixed picture; the
    // check it returns owns its copy of the report and the paths, so it does not go back to the
    // models between files.
    return [this, &other](const std::vector<VaultPlanItem>& items) -> ReviewMoveRun::MoveCheck {
      if (!duplicates_.report()) return {};
      // Joins what the other run is moving with this whole plan. With a in the other run and b and
      // c planned here, none of the three can count as the copy that stays; only a fourth could.
      std::set<std::string> going = other.moving();
      for (const VaultPlanItem& item : items) going.insert(item.requestedPath);
      return [report = *duplicates_.report(), going = std::move(going)](const VaultPlanItem& item,
                                                                        const std::function<bool()>& stopped) {
        return worthRules::copyStaysRefusal(item, report, going, stopped);
      };
    };
  };
  largeOldRun_->checkBeforeMove = copyStays(*duplicatesRun_);
  duplicatesRun_->checkBeforeMove = copyStays(*largeOldRun_);

  connect(&largeOld_, &LargeOldReviewModel::moveRequested, this,
          [this](const std::map<std::string, VaultReviewSession::Expected>& ticked) { largeOldRun_->plan(ticked); });
  connect(&duplicates_, &DuplicatesReviewModel::moveRequested, this,
          [this](const std::map<std::string, VaultReviewSession::Expected>& ticked) { duplicatesRun_->plan(ticked); });
  connect(&duplicates_, &DuplicatesReviewModel::chooseFolderRequested, this, &WorthALookModel::chooseFolderRequested);

  // From here on, every signal that alters what the cards or the window show is funnelled into the
  // single changed signal, so a listener needs just one connection.
  for (auto signal : {&LargeOldReviewModel::phaseChanged, &LargeOldReviewModel::reportChanged})
    connect(&largeOld_, signal, this, &WorthALookModel::changed);
  for (auto signal : {&DuplicatesReviewModel::phaseChanged, &DuplicatesReviewModel::reportChanged,
                      &DuplicatesReviewModel::scopeChanged, &DuplicatesReviewModel::walkProgressChanged,
                      &DuplicatesReviewModel::compareProgressChanged})
    connect(&duplicates_, signal, this, &WorthALookModel::changed);
  for (auto signal : {&LocalSnapshotsModel::snapshotsChanged, &LocalSnapshotsModel::listErrorChanged,
                      &LocalSnapshotsModel::toolChanged})
    connect(&snapshots_, signal, this, &WorthALookModel::changed);
  for (auto signal : {&SnapshotReviewSession::stageChanged, &SnapshotReviewSession::progressChanged})
    connect(&snapshots_.session(), signal, this, &WorthALookModel::changed);
  for (auto signal : {&WorthALookModel::snapshotsPhaseChanged, &WorthALookModel::protectionChanged,
                      &WorthALookModel::protectionCheckedChanged})
    connect(this, signal, this, &WorthALookModel::changed);
}

WorthALookModel::~WorthALookModel() {
  // The journal is dereferenced here, so it must outlive the model.
  env_.journal->removeObserver(journalObserver_);
}

void WorthALookModel::setSnapshotsPhase(ReviewPhase phase) {
  if (phase == snapshotsPhase_) return;
  snapshotsPhase_ = std::move(phase);
  emit snapshotsPhaseChanged();
}

void WorthALookModel::setProtection(std::map<std::string, Refusal> protection) {
  if (protection == protection_) return;
  protection_ = std::move(protection);
  // Both review models get the new marks before the signal goes out, so a listener finds all three
  // in agreement.
  largeOld_.setProtection(protection_);
  duplicates_.setProtection(protection_);
  emit protectionChanged();
}

void WorthALookModel::setProtectionChecked(bool checked) {
  if (checked == protectionChecked_) return;
  protectionChecked_ = checked;
  emit protectionCheckedChanged();
}

void WorthALookModel::start() {
  // Comes first so that results of the earlier runs can no longer land in the state being reset
  // below.
  cancel();
  setProtection({});
  setProtectionChecked(false);
  duplicates_.setWalkProgress(std::nullopt);
  duplicates_.setCompareProgress(std::nullopt);
  // Returns to the home folder after a picked one. The home walk hands over its duplicates only
  // while the scope's root is the home.
  duplicates_.setScope({env_.home, env_.home});
  resetVaultRun(*largeOldRun_);
  resetVaultRun(*duplicatesRun_);
  resetSnapshotSession();
  largeOld_.setPhase(ReviewPhase::running());
  duplicates_.setPhase(ReviewPhase::running());
  setSnapshotsPhase(ReviewPhase::running());
  listSnapshots();
  runHome();
  // The cancel above announced its own generation; this one announces the generation that the new
  // home walk began.
  emit generationChanged();
}

void WorthALookModel::cancel() {
  // The jobs are abandoned before the phases are put back, so no old result can overwrite them
  // afterwards.
  homeRun_.abandon();
  snapshotsRun_.abandon();
  folderRun_.abandon();
  protectionRun_.abandon();
  emit generationChanged();
  // Only a running phase is touched; a review that finished or failed keeps showing that.
  if (largeOld_.phase().kind == ReviewPhase::Kind::running)
    largeOld_.setPhase(largeOld_.report() ? ReviewPhase::done() : ReviewPhase::notRun());
  if (duplicates_.phase().kind == ReviewPhase::Kind::running)
    duplicates_.setPhase(duplicates_.report() ? ReviewPhase::done() : ReviewPhase::notRun());
  if (snapshotsPhase_.kind == ReviewPhase::Kind::running) setSnapshotsPhase(ReviewPhase::notRun());
}

void WorthALookModel::resetVaultRun(ReviewMoveRun& run) {
  run.reset();
}

void WorthALookModel::resetSnapshotSession() {
  SnapshotReviewSession& session = snapshots_.session();
  // A deletion under way outlives a new start, so its session is left exactly as it is.
  if (session.stage() == SnapshotReviewSession::Stage::deleting) return;
  session.cancelConfirm();
  session.finish();
  session.setSelection({});
  session.setAcknowledged(false);
}

std::shared_ptr<WorthALookModel::ProgressSlot> WorthALookModel::progressFor(const BMJob& run) {
  return std::make_shared<ProgressSlot>(run);
}

// The returned function may be called from a worker as often as the search likes. It stores the
// newest report per stage and schedules at most one delivery: forty reports within 100 ms lead to
// one update that shows the last.
std::function<void(const ReviewProgress&)> WorthALookModel::forwarder(const std::shared_ptr<ProgressSlot>& slot) {
  QPointer<WorthALookModel> self(this);
  return [self, slot](const ReviewProgress& progress) {
    // The slot has room for walking and comparing only; without this test a dating report would be
    // stored as a comparison.
    if (progress.stage == ReviewProgress::Stage::dating) return;
    {
      std::lock_guard lock(slot->mutex);
      (progress.stage == ReviewProgress::Stage::walking ? slot->walk : slot->compare) = progress;
      // The report is already stored at this point, so the pending delivery will pick it up.
      if (slot->scheduled) return;
      slot->scheduled = true;
    }
    // The timer is started from the main thread because it needs that thread's event loop, which a
    // worker may not have.
    postToMainThread(self, [self, slot] {
      QTimer::singleShot(kProgressIntervalMs, self, [self, slot] {
        std::optional<ReviewProgress> walk;
        std::optional<ReviewProgress> compare;
        {
          std::lock_guard lock(slot->mutex);
          // Cleared under the same lock that takes the reports, so a report arriving right after
          // schedules a delivery of its own and is not lost.
          slot->scheduled = false;
          if (slot->closed) return;
          // Taken out, not copied: a stage with nothing new since the last delivery stays empty
          // here and leaves the shown progress alone.
          walk = std::exchange(slot->walk, std::nullopt);
          compare = std::exchange(slot->compare, std::nullopt);
        }
        // The model is tested first because the job belongs to it. The generation then drops
        // progress from a run that a later start or cancel replaced.
        if (!self || !slot->run.isCurrent(slot->generation)) return;
        if (walk) self->duplicates_.setWalkProgress(walk);
        if (compare) self->duplicates_.setCompareProgress(compare);
      });
    });
  };
}

void WorthALookModel::listSnapshots() {
  snapshotsRun_.start<SnapshotsFound>(
      [runner = env_.finders.snapshots, timeshift = env_.finders.timeshift](const BMJob::Context& context) {
        SnapshotsFound found;
        found.listing = runner ? LocalSnapshots::list(*runner, context.stop()) : LocalSnapshotListing::unavailable();
        // The order of the tests matters: Timeshift is probed only after the listing turned out
        // unavailable, and only when a probe was given.
        found.managedElsewhere =
            found.listing.kind == LocalSnapshotListing::Kind::unavailable && timeshift && timeshift();
        return found;
      },
      [this](BMJob::Result<SnapshotsFound> result) {
        if (!result.value) {
          setSnapshotsPhase(ReviewPhase::unavailable(tr("couldn't list them")));
          return;
        }
        const SnapshotsFound& found = *result.value;
        // Applied before the phase changes, so whoever reacts to the phase already reads the new
        // listing.
        snapshots_.applyListing(found.listing, found.managedElsewhere);
        switch (found.listing.kind) {
          case LocalSnapshotListing::Kind::listed:
            setSnapshotsPhase(ReviewPhase::done());
            break;
          case LocalSnapshotListing::Kind::failed:
            setSnapshotsPhase(ReviewPhase::unavailable(tr("couldn't list them")));
            break;
          case LocalSnapshotListing::Kind::unavailable:
            // Snapshots kept by Timeshift count as a finished review, not as a missing one.
            setSnapshotsPhase(found.managedElsewhere ? ReviewPhase::done()
                                                     : ReviewPhase::unavailable(tr("none on this system")));
            break;
        }
      });
}

void WorthALookModel::runHome() {
  // The slot exists before the job because the work captures its forwarder. The generation is
  // filled in from the value start returns, which is in time: deliveries run on the main thread,
  // after this method has returned to the event loop.
  std::shared_ptr<ProgressSlot> slot = progressFor(homeRun_);
  auto progress = forwarder(slot);
  slot->generation = homeRun_.start<HomeFound>(
      [progress, workers = env_.workers, finders = env_.finders, home = env_.home](const BMJob::Context& run) {
        const std::stop_token& stop = run.stop();
        HomeFound found;
        bool walkCancelled = false;
        std::optional<ReviewHomeWalk> walk = attempt(
            [&]() -> std::optional<ReviewHomeWalk> {
              ReviewHomeWalk made = finders.walkHome(home, stop, progress);
              // A walk may return early when stopped. Throwing here keeps a partial walk from
              // being searched as if it were whole.
              throwIfStopped(stop);
              return made;
            },
            found.walkError, walkCancelled);
        if (!walk) return found;
        found.walked = true;
        // The two searches share the walk and run side by side.
        bool largeOldCancelled = false;
        // Runs the large-file search on another worker while this one compares duplicates. Both
        // only read the walk, and each writes to its own fields of the result, so they need no
        // lock.
        std::future<std::optional<LargeOldReport>> largeOld =
            workers->beside<std::optional<LargeOldReport>>([&]() -> std::optional<LargeOldReport> {
              return attempt([&]() -> std::optional<LargeOldReport> { return finders.findLargeOld(*walk, stop); },
                             found.largeOldError, largeOldCancelled);
            });
        bool duplicatesCancelled = false;
        found.duplicates = attempt(
            [&]() -> std::optional<DuplicateReport> { return finders.findHomeDuplicates(*walk, stop, progress); },
            found.duplicatesError, duplicatesCancelled);
        // Waits for the other search. It refers to locals of this function, so returning earlier
        // would leave it with dangling references.
        found.largeOld = largeOld.get();
        return found;
      },
      [this, slot](BMJob::Result<HomeFound> result) {
        {
          // Closed before any result is applied, so a waiting delivery cannot restore the progress
          // cleared at the end.
          std::lock_guard lock(slot->mutex);
          slot->closed = true;
        }
        HomeFound found;
        if (result.value)
          found = std::move(*result.value);
        else
          found.walkError = result.error;
        if (!found.walked) return reportFailure(found.walkError, Target::both);
        if (found.largeOld) {
          foundLargeOld(std::move(*found.largeOld));
          largeOld_.setPhase(ReviewPhase::done());
        } else {
          reportFailure(found.largeOldError, Target::largeOld);
        }
        // A folder picked since the start owns the duplicates report.
        if (duplicates_.scope().root == duplicates_.scope().home) {
          if (found.duplicates) {
            foundDuplicates(std::move(*found.duplicates));
            duplicates_.setPhase(ReviewPhase::done());
          } else {
            reportFailure(found.duplicatesError, Target::duplicates);
          }
        }
        // Runs after both reports are in place, since it trims the ticks and confirmations against
        // them.
        pruneSessions();
        duplicates_.setWalkProgress(std::nullopt);
        duplicates_.setCompareProgress(std::nullopt);
        refreshProtection();
      });
}

void WorthALookModel::reportFailure(const std::optional<std::string>& error, Target target) {
  // A stopped run has no error: cancel put its phases back already.
  if (!error) return;
  const ReviewPhase failed = ReviewPhase::unavailable(tr("couldn't finish: %1").arg(QString::fromStdString(*error)));
  // Each test excludes only the opposite target, so "both" passes the two of them and sets both
  // phases.
  if (target != Target::duplicates) largeOld_.setPhase(failed);
  if (target != Target::largeOld) duplicates_.setPhase(failed);
}

void WorthALookModel::refreshProtection() {
  // A large file can also be a duplicate; the set has the check look at each path once.
  std::set<std::string> unique;
  if (largeOld_.report())
    for (const LargeOldItem& item : largeOld_.report()->items) unique.insert(item.path);
  if (duplicates_.report())
    for (const DuplicateGroup& group : duplicates_.report()->groups)
      for (const DuplicateFile& file : group.files) unique.insert(file.path);
  // With nothing to check, the check counts as done at once; otherwise the flag cleared by start
  // would stay false.
  if (unique.empty()) {
    setProtectionChecked(true);
    return;
  }
  // Kept apart from the merged paths because programs and used installers are looked up for the
  // duplicates alone.
  std::vector<std::string> copies;
  if (duplicates_.report())
    for (const DuplicateGroup& group : duplicates_.report()->groups)
      for (const DuplicateFile& file : group.files) copies.push_back(file.path);
  // The latest check covers both reports; a folder picked meanwhile has its
  // own copies and its own check.
  protectionRun_.start<ProtectionFound>(
      [reasons = env_.finders.protectionReasons, started = env_.finders.programCopies,
       installers = env_.finders.usedInstallers, home = env_.home,
       paths = std::vector<std::string>(unique.begin(), unique.end()),
       copies = std::move(copies)](const BMJob::Context&) {
        ProtectionFound found;
        // Each finder is optional; a missing one leaves its map empty, which marks nothing.
        if (reasons) found.refused = reasons(paths, home);
        if (started && !copies.empty()) found.programs = started(copies, home);
        if (installers && !copies.empty()) found.installers = installers(copies);
        return found;
      },
      [this, scope = duplicates_.scope()](BMJob::Result<ProtectionFound> result) {
        // The scope was captured when the check began. If another folder has been picked since,
        // these answers belong to other copies and are dropped.
        if (!result.value || duplicates_.scope() != scope) return;
        duplicates_.setPrograms(std::move(result.value->programs));
        duplicates_.setUsedInstallers(std::move(result.value->installers));
        setProtection(std::move(result.value->refused));
        // Set last, so a listener that hears the check is complete finds the marks already in
        // place.
        setProtectionChecked(true);
      });
}

bool WorthALookModel::pickDuplicateFolder(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  // Tidied before the containment test, so dots cannot fake a path inside the home: with home
  // "/home/u", the path "/home/u/../v" becomes "/home/v" and is turned down.
  const std::string folder = tidyFolder(path);
  if (!pathIsWithin(folder, env_.home)) return false;
  startDuplicateSearch(folder);
  return true;
}

void WorthALookModel::startDuplicateSearch(const std::string& folder) {
  const DuplicateScope scope{folder, env_.home, env_.paths->paths().xdgConfigHome()};
  // Set before the search starts. A home walk still running sees by this that its duplicates are
  // no longer wanted, though its large files still are.
  duplicates_.setScope(scope);
  duplicates_.setPhase(ReviewPhase::running());
  resetVaultRun(*duplicatesRun_);
  duplicates_.setCompareProgress(std::nullopt);
  std::shared_ptr<ProgressSlot> slot = progressFor(folderRun_);
  auto progress = forwarder(slot);
  slot->generation = folderRun_.start<FolderFound>(
      [progress, scope, find = env_.finders.findFolderDuplicates](const BMJob::Context& run) {
        const std::stop_token& stop = run.stop();
        FolderFound found;
        bool wasCancelled = false;
        found.report = attempt(
            [&]() -> std::optional<DuplicateReport> {
              DuplicateReport report = find(scope.root, scope.home, stop, progress);
              // As with the home walk, a search cut short by a stop must not pass for a complete
              // report.
              throwIfStopped(stop);
              return report;
            },
            found.error, wasCancelled);
        return found;
      },
      [this, slot, scope](BMJob::Result<FolderFound> result) {
        std::optional<ReviewProgress> lastWalk;
        {
          std::lock_guard lock(slot->mutex);
          slot->closed = true;
          // Holds a report only if no delivery has taken it yet. When the search ends 40 ms after
          // its last report, the pending delivery finds the slot closed, so that report is shown
          // from here.
          lastWalk = slot->walk;
        }
        // Drops the result when the scope has changed since, through another pick or a new start.
        if (duplicates_.scope() != scope) return;
        FolderFound found;
        if (result.value)
          found = std::move(*result.value);
        else
          found.error = result.error;
        if (found.report) {
          foundDuplicates(std::move(*found.report));
          duplicates_.setPhase(ReviewPhase::done());
        } else {
          reportFailure(found.error, Target::duplicates);
        }
        pruneSessions();
        // The folder walk's last report stays.
        if (lastWalk) duplicates_.setWalkProgress(lastWalk);
        duplicates_.setCompareProgress(std::nullopt);
        refreshProtection();
      });
}

void WorthALookModel::prepareLargeOldReview() {
  largeOld_.prepareMove();
}

void WorthALookModel::prepareDuplicatesReview() {
  duplicates_.prepareMove();
}

void WorthALookModel::mergeRefusals(const std::map<std::string, Refusal>& refusals) {
  std::map<std::string, Refusal> merged = protection_;
  // A path that is already marked takes the newer reason; marks for other paths stay.
  for (const auto& [path, reason] : refusals) merged[path] = reason;
  protection_ = std::move(merged);
  largeOld_.setProtection(protection_);
  duplicates_.setProtection(protection_);
  emit protectionChanged();
}

void WorthALookModel::largeOldMoved(const std::set<std::string>& moved) {
  // Handled the same for both reviews, because a moved file may be listed in either report.
  duplicatesMoved(moved);
}

void WorthALookModel::duplicatesMoved(const std::set<std::string>& moved) {
  // The journal may name the same paths again. They are in the set by then, so following it finds
  // no change and filters nothing anew.
  movedAway_.insert(moved.begin(), moved.end());
  showWithoutMovedAway();
}

void WorthALookModel::foundLargeOld(LargeOldReport report) {
  // The full report is kept beside the filtered one. If a, b and c were found and b has moved, a
  // and c are shown; once b is put back, filtering the stored report again lists all three.
  largeOldFound_ = std::move(report);
  largeOld_.setReport(worthRules::withoutMoved(*largeOldFound_, movedAway_));
}

void WorthALookModel::foundDuplicates(DuplicateReport report) {
  duplicatesFound_ = std::move(report);
  duplicates_.setReport(worthRules::withoutMoved(*duplicatesFound_, movedAway_));
}

void WorthALookModel::showWithoutMovedAway() {
  if (largeOldFound_) largeOld_.setReport(worthRules::withoutMoved(*largeOldFound_, movedAway_));
  if (duplicatesFound_) duplicates_.setReport(worthRules::withoutMoved(*duplicatesFound_, movedAway_));
  pruneSessions();
}

void WorthALookModel::followJournal() {
  // Every move of this session counts, whoever made it (a Sweep, the Space
  // Map, an app's removal): what it took is no longer listed, and what Put
  // Back brought home is listed again. The latest move of a path wins;
  // entries are newest first.
  std::map<std::string, bool> gone;
  const ReclaimJournal::Snapshot entries = env_.journal->snapshot();
  for (const JournalEntry& entry : *entries) {
    // The cutoff is rounded down to a whole second to match the stored dates. For a model made at
    // 10.7 it is 10, so a move at 10.9 that is stored as 10 still counts.
    if (entry.date < followingSince_) continue;
    // Adding only when the path is absent lets the newest entry win. For a file moved, put back
    // and moved again, the newest entry says gone, and the older restored one is ignored.
    for (const TrashedItem& item : entry.items) gone.try_emplace(item.originalPath, !item.restored);
  }
  bool changed = false;
  // The compound assignment does not short-circuit, so every path is applied even after the first
  // change. Inserting or erasing counts as a change only when the set really differs afterwards.
  for (const auto& [path, isGone] : gone)
    changed |= isGone ? movedAway_.insert(path).second : movedAway_.erase(path) > 0;
  if (changed) showWithoutMovedAway();
}

void WorthALookModel::pruneSessions() {
  // Ticks the reports no longer list went with the report change (the
  // review models drop them); of every group one copy stays unticked.
  VaultReviewSession& duplicates = duplicates_.session();
  // While a move is under way its selection is left alone.
  if (duplicates_.report() && duplicates.stage() != Stage::working)
    duplicates.setSelection(worthRules::keepOneCopyEach(duplicates.selection(), *duplicates_.report()));
  // A confirmation shows only what is still ticked.
  for (VaultReviewSession* session : {&largeOld_.session(), &duplicates}) {
    if (session->stage() != Stage::confirming) continue;
    // Edited as a copy and handed back whole, so the session never holds an item list that
    // disagrees with its count.
    VaultReviewSession::Confirmation confirmation = session->confirmation();
    std::erase_if(confirmation.items,
                  [&](const VaultPlanItem& item) { return !session->selection().contains(item.requestedPath); });
    confirmation.itemCount = static_cast<int64_t>(confirmation.items.size());
    // Read before the confirmation is moved from, as its items cannot be relied on afterwards.
    const bool empty = confirmation.items.empty();
    session->setConfirmation(std::move(confirmation));
    // With every item gone there is nothing left to confirm, so the confirmation closes.
    if (empty) session->cancelConfirm();
  }
}

uint64_t WorthALookModel::worthBytes() const {
  return worthRules::worthBytes(largeOld_.report(), duplicates_.report());
}

uint64_t WorthALookModel::worthBytesBesideSweep(const std::set<std::string>& sweepTakes) const {
  return worthRules::worthBytesBesideSweep(largeOld_.report(), duplicates_.report(), sweepTakes);
}

bool WorthALookModel::isRunning() const {
  // Covers a picked folder's search too, which sets the duplicates phase. The protection check and
  // the moves have no phase here and do not count as running.
  return largeOld_.phase().kind == ReviewPhase::Kind::running ||
         duplicates_.phase().kind == ReviewPhase::Kind::running || snapshotsPhase_.kind == ReviewPhase::Kind::running;
}

}  // namespace bm
