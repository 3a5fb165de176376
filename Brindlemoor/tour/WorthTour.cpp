#include "tour/WorthTour.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stop_token>

#include "app/AppContext.h"
#include "base/CleanerError.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkCenter.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMPalette.h"
#include "platform/FileStatus.h"
#include "platform/Home.h"
#include "platform/HomePaths.h"
#include "screens/reviews/DuplicatesReview.h"
#include "screens/reviews/LargeOldReview.h"
#include "screens/worth/WorthALookRow.h"
#include "tour/FixtureDisk.h"
#include "tour/ReviewsTour.h"
#include "tour/Still.h"
#include "vault/ReclaimJournal.h"
#include "worth/qt/WorthALookModel.h"

namespace bm {
namespace {

// The page ground behind the row, as the Sweep page has it.
class RowHost : public QWidget {
 public:
  RowHost(WorthALookModel& model, int width) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 28);
    row_ = new WorthALookRow(model, true, nullptr, this);
    layout->addWidget(row_);
    layout->addStretch(1);
    width_ = width;
  }
  QSize sizeHint() const override { return {width_, row_->sizeHint().height() + 52}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), BMPalette::canvas().in(this));
  }

 private:
  WorthALookRow* row_;
  int width_;
};

// The walk of the working picture waits here until it is drawn.
struct Hold {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  void wait() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return open; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

// The review home's walk held at a first report until it is drawn: a small
// home is walked before its first report is due, so the held walk reports
// a reading of its own, fixed, and waits there.
WorthALookFinders heldWalk(WorthALookFinders finders, std::shared_ptr<Hold> hold) {
  finders.walkHome = [hold, walk = finders.walkHome](const std::string& home, const std::stop_token& stop,
                                                     const ReviewProgressHandler& progress) {
    progress(ReviewProgress{ReviewProgress::Stage::walking, 4'812, home + "/Projects", 0.35});
    hold->wait();
    return walk(home, stop, progress);
  };
  return finders;
}

void settle(const std::function<bool()>& done) {
  for (int round = 0; round < 2000 && !done(); ++round) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

void writeBoth(QStringList& written, const QString& directory, const QString& state,
               const std::function<std::unique_ptr<QWidget>()>& make) {
  written += writeStills(QDir(directory).filePath("worth"), state, [&](bool dark) { return drawStill(*make(), dark); });
}

}  // namespace

QStringList writeWorthTour(const QString& directory, const AppContext& context) {
  BMFrameClock::shared().setTimeSource([] { return 1000.4; });
  QStringList written;
  // The cards and sheets read the same files the review sheets show.
  const ReviewHomeRun run(context, "worth-tour");
  if (!run.laid()) return written;
  const WorthALookModel::Environment& env = run.environment();
  WorkerPool& workers = context.workers();
  WorthALookModel model(env);
  model.start();
  settle([&] { return !model.isRunning() && model.protectionChecked(); });
  writeBoth(written, directory, "card", [&] { return std::make_unique<RowHost>(model, 1000); });
  writeBoth(written, directory, "rows", [&] { return std::make_unique<RowHost>(model, 560); });

  auto hold = std::make_shared<Hold>();
  WorthALookModel::Environment busy = env;
  busy.finders = heldWalk(env.finders, hold);
  WorthALookModel working(busy);
  working.start();
  // Only the walk is held: the snapshot listing, which is not, has answered
  // before the picture.
  settle([&] {
    return working.walkProgress().has_value() && working.snapshotsPhase().kind != ReviewPhase::Kind::running &&
           working.snapshotsPhase().kind != ReviewPhase::Kind::notRun;
  });
  writeBoth(written, directory, "card-working", [&] { return std::make_unique<RowHost>(working, 1000); });
  hold->release();

  // Every movable large file ticked (the vault shields the rest), then
  // checked by the vault for the confirmation.
  VaultReviewSession& session = model.largeOldReview();
  std::set<std::string> ticked;
  if (model.largeOld())
    for (const LargeOldItem& item : model.largeOld()->items)
      if (!model.protection().contains(item.path)) ticked.insert(item.path);
  session.setSelection(ticked);
  writeBoth(written, directory, "large-old-sheet",
            [&] { return std::make_unique<LargeOldReview>(model.largeOldModel(), [] {}); });
  writeBoth(written, directory, "duplicates-sheet",
            [&] { return std::make_unique<DuplicatesReview>(model.duplicatesModel(), [] {}); });

  model.prepareLargeOldReview();
  settle([&] { return session.stage() != VaultReviewSession::Stage::planning; });
  writeBoth(written, directory, "confirm",
            [&] { return std::make_unique<LargeOldReview>(model.largeOldModel(), [] {}); });
  session.cancelConfirm();

  // Before its first look: every card waits.
  {
    WorthALookModel waiting(env);
    writeBoth(written, directory, "card-waiting", [&] { return std::make_unique<RowHost>(waiting, 1000); });
  }
  // The walk of the home failed (the disk gave a read error): both of its
  // cards say so and offer nothing.
  {
    WorthALookModel::Environment failing = env;
    failing.finders.walkHome = [](const std::string&, const std::stop_token&,
                                  const ReviewProgressHandler&) -> ReviewHomeWalk {
      throw CleanerError::ioError("Input/output error while reading the home folder");
    };
    WorthALookModel unavailable(failing);
    unavailable.start();
    settle([&] { return !unavailable.isRunning(); });
    writeBoth(written, directory, "card-unavailable", [&] { return std::make_unique<RowHost>(unavailable, 1000); });
  }

  settle([&workers] { return workers.idle(); });
  QApplication::processEvents();
  BMFrameClock::shared().setTimeSource(nullptr);
  return written;
}

}  // namespace bm
