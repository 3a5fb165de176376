#include "tour/SnapshotsTour.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/AppContext.h"
#include "disk/SnapperRunner.h"
#include "disk/qt/LocalSnapshotsModel.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMPalette.h"
#include "platform/HomePaths.h"
#include "screens/reviews/SnapshotsReview.h"
#include "screens/worth/WorthALookRow.h"
#include "tour/FixtureDisk.h"
#include "tour/ReviewsTour.h"
#include "tour/Still.h"
#include "vault/ReclaimJournal.h"
#include "worth/qt/WorthALookModel.h"

namespace bm {
namespace {

// snapper as it answers on a btrfs root with quota groups: a JSON listing of
// the snapshots left in `state`, a deletion that waits while a hold-<number>
// file exists, a deletion that fails for the numbers in `refuse`, and "No
// permissions." for the listing once refuse-listing exists, as snapper
// answers a user its ALLOW_USERS and ALLOW_GROUPS leave out (they allow or
// refuse every snapshot of a configuration at once).
const char* const kFakeSnapper = R"SH(#!/bin/sh
dir="$(dirname "$0")"
case "$*" in
  '--jsonout -c root list')
    if [ -e "$dir/refuse-listing" ]; then echo 'No permissions.' >&2; exit 1; fi
    printf '{"root": [{"number": 0, "date": "", "description": "current", "cleanup": ""}'
    while IFS='|' read -r n date words rule used; do
      printf ', {"number": %s, "date": "%s", "description": "%s", "cleanup": "%s", "used-space": %s}' \
        "$n" "$date" "$words" "$rule" "$used"
    done < "$dir/state"
    printf ']}\n' ;;
  '-c root delete '*)
    n=$4
    while [ -e "$dir/hold-$n" ]; do sleep 0.05; done
    if grep -qx "$n" "$dir/refuse"; then echo 'Deleting snapshot failed.' >&2; exit 1; fi
    { grep -v "^$n|" "$dir/state" || true; } > "$dir/state.new" && mv "$dir/state.new" "$dir/state" ;;
  *) echo "Unknown command '$*'." >&2; exit 2 ;;
esac
)SH";

// The tour disk's snapshots, as every picture of that btrfs shows them.
QByteArray stagedSnapshots() {
  return QByteArray::fromStdString(fixtureSnapperLines());
}

bool writeSnapperFile(const QString& path, const QByteArray& text, bool program = false) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write(text);
  file.close();
  if (program) file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return true;
}

// Worth a look without the home walk: only the snapshots card has work.
WorthALookModel::Environment quickEnvironment(const AppContext& context, WorkCenter& workCenter,
                                              ReclaimJournal& journal, std::shared_ptr<SnapshotCommandRunner> runner,
                                              bool timeshift) {
  WorthALookModel::Environment env;
  env.paths = context.paths();
  env.workCenter = &workCenter;
  env.journal = &journal;
  env.workers = &context.workers();
  env.trash = &context.trash();
  WorthALookFinders& finders = env.finders;
  finders.walkHome = [](const std::string& home, const std::stop_token&, const ReviewProgressHandler&) {
    return ReviewHomeWalk{home, {}, Date::now()};
  };
  // The other two cards show what the finders found in the tour's review
  // home, found once.
  const ReviewFindings& found = reviewFindings(context);
  finders.findLargeOld = [&found](const ReviewHomeWalk&, const std::stop_token&) { return found.largeOld; };
  finders.findHomeDuplicates = [&found](const ReviewHomeWalk&, const std::stop_token&, const ReviewProgressHandler&) {
    return found.duplicates;
  };
  finders.snapshots = std::move(runner);
  finders.timeshift = [timeshift] { return timeshift; };
  return env;
}

// The page ground behind the Worth a look row, as the Sweep page has it.
class RowPage : public QWidget {
 public:
  explicit RowPage(WorthALookModel& model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 28);
    layout->addWidget(new WorthALookRow(model, true, nullptr, this));
  }
  QSize sizeHint() const override { return {1000, QWidget::sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), BMPalette::canvas().in(this));
  }
};

class SnapshotPictures {
 public:
  explicit SnapshotPictures(const QString& directory) : folder_(QDir(directory).filePath("snapshots")) {}
  // `prepare` runs before each picture: closing a sheet drops a pending
  // confirmation.
  void sheet(const QString& state, LocalSnapshotsModel& model, const std::function<void()>& prepare = {}) {
    written_ += writeStills(folder_, state, [&](bool dark) {
      if (prepare) prepare();
      SnapshotsReview review(model, [] {});
      return drawStill(review, dark);
    });
  }
  void row(const QString& state, WorthALookModel& model) {
    written_ += writeStills(folder_, state, [&](bool dark) {
      RowPage page(model);
      return drawStill(page, dark);
    });
  }
  QStringList written() const { return written_; }

 private:
  QString folder_;
  QStringList written_;
};

bool listedAfterStart(WorthALookModel& model) {
  model.start();
  return runEventsUntil([&] { return !model.isRunning() && model.protectionChecked(); });
}

// Runs a deletion of the ticked snapshots; `during` acts while the snapshot
// `held` waits in snapper.
bool deleteHeld(const QDir& folder, LocalSnapshotsModel& snapshots, const std::set<std::string>& ticked,
                const std::string& held, size_t finishedBefore, const std::function<void()>& during) {
  SnapshotReviewSession& session = snapshots.session();
  session.setSelection(ticked);
  session.askToConfirm(snapshots.snapshots());
  session.setAcknowledged(true);
  const QString hold = folder.filePath(QString::fromStdString("hold-" + held));
  writeSnapperFile(hold, "");
  snapshots.startDeletion();
  const bool reached = runEventsUntil([&] {
    return session.progress() && session.progress()->finished.size() == finishedBefore &&
           session.progress()->current == held;
  });
  if (reached) during();
  QFile::remove(hold);
  return runEventsUntil([&] { return session.stage() == SnapshotReviewSession::Stage::done; }) && reached;
}

}  // namespace

QStringList writeSnapshotsTour(const QString& directory, const AppContext& context) {
  StoppedClock clock;
  SnapshotPictures pictures(directory);
  WorkCenter workCenter(quietWorkCenter());
  ReclaimJournal journal{std::nullopt};  // nothing moves here
  QTemporaryDir fake;
  QTemporaryDir empty;
  const QDir folder(fake.path());
  if (!fake.isValid() || !empty.isValid() || !writeSnapperFile(folder.filePath("snapper"), kFakeSnapper, true) ||
      !writeSnapperFile(folder.filePath("state"), stagedSnapshots()) ||
      !writeSnapperFile(folder.filePath("refuse"), "45\n"))
    return {};
  auto snapper = std::make_shared<SnapperRunner>(fake.path().toStdString());
  auto missing = std::make_shared<SnapperRunner>(empty.path().toStdString());

  // Neither snapper nor Timeshift: no card at all.
  WorthALookModel none(quickEnvironment(context, workCenter, journal, missing, false));
  if (listedAfterStart(none)) pictures.row("row-none", none);

  // Timeshift: its snapshots are root's, shown as managed there.
  WorthALookModel timeshift(quickEnvironment(context, workCenter, journal, missing, true));
  if (listedAfterStart(timeshift)) {
    pictures.row("row-timeshift", timeshift);
    pictures.sheet("timeshift", timeshift.snapshotsModel());
  }

  WorthALookModel model(quickEnvironment(context, workCenter, journal, snapper, false));
  if (listedAfterStart(model)) {
    LocalSnapshotsModel& snapshots = model.snapshotsModel();
    SnapshotReviewSession& session = snapshots.session();
    pictures.row("row-snapper", model);
    session.setSelection({"48", "47", "45"});
    pictures.sheet("list", snapshots);

    auto confirm = [&] {
      session.askToConfirm(snapshots.snapshots());
      session.setAcknowledged(true);
    };
    pictures.sheet("consent", snapshots, confirm);
    confirm();

    // The second of three waits in snapper while it is drawn; the third is
    // one snapper fails to delete.
    writeSnapperFile(folder.filePath("hold-47"), "");
    snapshots.startDeletion();
    if (runEventsUntil([&] {
          return session.progress() && session.progress()->finished.size() == 1 && session.progress()->current == "47";
        }))
      pictures.sheet("deleting", snapshots);
    QFile::remove(folder.filePath("hold-47"));
    if (runEventsUntil([&] { return session.stage() == SnapshotReviewSession::Stage::done; }))
      pictures.sheet("partial", snapshots);
  }

  // snapper refuses this account its listing.
  writeSnapperFile(folder.filePath("refuse-listing"), "");
  WorkerPool workers;
  LocalSnapshotsModel refused(snapper, workCenter, workers.runner());
  bool landed = false;
  QObject::connect(&refused, &LocalSnapshotsModel::listingApplied, [&] { landed = true; });
  refused.refresh();
  if (runEventsUntil([&] { return landed; })) pictures.sheet("refused", refused);

  runEventsUntil([&workers = context.workers()] { return workers.idle(); });
  settleEvents();
  return pictures.written();
}

// The states a user reaches past the list: snapper with nothing to list, the
// confirmation before its box is ticked, a deletion stopping and stopped part-way, one
// that deleted everything ticked, and on the Worth a look row the listing
// refused and a deletion under way.
QStringList writeSnapshotStates(const QString& directory, const AppContext& context) {
  SnapshotPictures pictures(directory);
  WorkCenter workCenter(quietWorkCenter());
  ReclaimJournal journal{std::nullopt};
  QTemporaryDir fake;
  const QDir folder(fake.path());
  if (!fake.isValid() || !writeSnapperFile(folder.filePath("snapper"), kFakeSnapper, true) ||
      !writeSnapperFile(folder.filePath("state"), "") || !writeSnapperFile(folder.filePath("refuse"), ""))
    return {};
  auto snapper = std::make_shared<SnapperRunner>(fake.path().toStdString());
  {
    WorthALookModel nothing(quickEnvironment(context, workCenter, journal, snapper, false));
    if (listedAfterStart(nothing)) pictures.sheet("empty", nothing.snapshotsModel());
  }

  writeSnapperFile(folder.filePath("state"), stagedSnapshots());
  {
    WorthALookModel model(quickEnvironment(context, workCenter, journal, snapper, false));
    if (listedAfterStart(model)) {
      LocalSnapshotsModel& snapshots = model.snapshotsModel();
      SnapshotReviewSession& session = snapshots.session();
      session.setSelection({"48", "47", "45"});
      pictures.sheet("confirm-unticked", snapshots, [&] {
        session.askToConfirm(snapshots.snapshots());
        session.setAcknowledged(false);
      });
      session.cancelConfirm();
      // The three the confirmation asked about; the row says how far the
      // deletion is.
      deleteHeld(folder, snapshots, {"48", "47", "45"}, "47", 1, [&] { pictures.row("row-deleting", model); });
      session.finish();
    }
  }

  writeSnapperFile(folder.filePath("state"), stagedSnapshots());
  {
    WorthALookModel model(quickEnvironment(context, workCenter, journal, snapper, false));
    if (listedAfterStart(model)) {
      LocalSnapshotsModel& snapshots = model.snapshotsModel();
      SnapshotReviewSession& session = snapshots.session();
      // The three ticked in the list, stopped while the second is deleted:
      // that deletion finishes once the held snapper is let go, and the
      // third is never asked for. Until then Stop says so and cannot act.
      if (deleteHeld(folder, snapshots, {"48", "47", "45"}, "47", 1, [&] {
            session.stop();
            pictures.sheet("stopping", snapshots);
          }))
        pictures.sheet("stopped", snapshots);
      session.finish();
      runEventsUntil([&] { return !model.isRunning(); });
      pictures.row("row-after-stop", model);
      runEventsUntil([&] { return !model.isRunning(); });
    }
  }

  writeSnapperFile(folder.filePath("state"), stagedSnapshots());
  {
    WorthALookModel model(quickEnvironment(context, workCenter, journal, snapper, false));
    if (listedAfterStart(model)) {
      LocalSnapshotsModel& snapshots = model.snapshotsModel();
      std::set<std::string> every;
      for (const LocalSnapshot& snapshot : snapshots.snapshots()) every.insert(snapshot.number);
      if (deleteHeld(folder, snapshots, every, "48", 0, [] {})) {
        pictures.sheet("all-deleted", snapshots);
        snapshots.session().finish();
        runEventsUntil([&] { return !model.isRunning(); });
        pictures.row("row-all-deleted", model);
      }
    }
  }

  writeSnapperFile(folder.filePath("refuse-listing"), "");
  {
    WorthALookModel refused(quickEnvironment(context, workCenter, journal, snapper, false));
    if (listedAfterStart(refused)) pictures.row("row-listing-refused", refused);
  }
  runEventsUntil([&workers = context.workers()] { return workers.idle(); });
  settleEvents();
  return pictures.written();
}

}  // namespace bm
