#include "tour/WorthTour.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stop_token>

#include "disk/SnapperRunner.h"
#include "fs/PathPolicy.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMPalette.h"
#include "platform/Home.h"
#include "platform/HomePaths.h"
#include "platform/qt/WorkerPool.h"
#include "screens/reviews/DuplicatesReview.h"
#include "screens/reviews/LargeOldReview.h"
#include "screens/reviews/SnapshotsReview.h"
#include "screens/worth/WorthALookRow.h"
#include "tour/ReviewsTour.h"
#include "tour/Still.h"
#include "vault/qt/WorkCenter.h"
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

WorthALookFinders fixtureFinders(std::shared_ptr<Hold> hold) {
  WorthALookFinders finders;
  finders.walkHome = [hold](const std::string& home, const std::stop_token&, const ReviewProgressHandler& progress) {
    if (hold) {
      progress({ReviewProgress::Stage::walking, 12'400, home + "/Projects", 0.42});
      hold->wait();
    }
    return ReviewHomeWalk{home, {}, Date::now()};
  };
  finders.findLargeOld = [](const ReviewHomeWalk&, const std::stop_token&) { return reviewsTourLargeOld(); };
  finders.findHomeDuplicates = [](const ReviewHomeWalk&, const std::stop_token&, const ReviewProgressHandler&) {
    return reviewsTourDuplicates();
  };
  finders.findFolderDuplicates = [](const std::string&, const std::string&, const std::stop_token&,
                                    const ReviewProgressHandler&) { return DuplicateReport{}; };
  // This system as it is: snapper where it is installed.
  finders.snapshots = std::make_shared<SnapperRunner>();
  finders.purgeableBytes = [] { return std::optional<uint64_t>(0); };
  finders.protectionReasons = [](const std::vector<std::string>& paths, const std::string&) {
    std::map<std::string, VaultDenyReason> refused;
    for (const std::string& path : paths)
      if (path.find("/Documents/") != std::string::npos) refused[path] = VaultDenyReason::protectedUserDir;
    return refused;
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

QStringList writeWorthTour(const QString& directory) {
  BMFrameClock::shared().setTimeSource([] { return 1000.4; });
  QStringList written;
  WorkCenter workCenter(quietWorkCenter());

  WorthALookModel::Environment env;
  env.paths = std::make_shared<const PathPolicy>(HomePaths::ofProcess());
  env.finders = fixtureFinders(nullptr);
  env.workCenter = &workCenter;
  WorthALookModel model(env);
  model.start();
  settle([&] { return !model.isRunning() && model.protectionChecked(); });
  writeBoth(written, directory, "card", [&] { return std::make_unique<RowHost>(model, 1000); });
  writeBoth(written, directory, "rows", [&] { return std::make_unique<RowHost>(model, 560); });

  auto hold = std::make_shared<Hold>();
  WorthALookModel::Environment busy = env;
  busy.finders = fixtureFinders(hold);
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

  model.largeOldReview().setSelection({userHomePath() + "/VMs/windows-11-dev.qcow2"});
  writeBoth(written, directory, "large-old-sheet",
            [&] { return std::make_unique<LargeOldReview>(model.largeOldModel(), [] {}); });
  writeBoth(written, directory, "duplicates-sheet",
            [&] { return std::make_unique<DuplicatesReview>(model.duplicatesModel(), [] {}); });
  writeBoth(written, directory, "snapshots-sheet",
            [&] { return std::make_unique<SnapshotsReview>(model.snapshotsModel(), [] {}); });

  // The confirmation of a checked move, with one item left out: four ticked
  // behind it, three of them planned, so the bar and the sheet agree.
  VaultReviewSession& session = model.largeOldReview();
  VaultReviewSession::Confirmation confirmation;
  std::set<std::string> ticked;
  for (const LargeOldItem& item : model.largeOld()->items) {
    if (ticked.size() == 4) break;
    ticked.insert(item.path);
    if (confirmation.items.size() == 3) continue;
    VaultPlanItem planned;
    planned.requestedPath = planned.resolvedPath = item.path;
    planned.physicalBytes = item.physicalBytes;
    confirmation.items.push_back(planned);
  }
  session.setSelection(ticked);
  confirmation.itemCount = static_cast<int64_t>(confirmation.items.size());
  confirmation.refused = 1;
  confirmation.leftOut = 1;
  session.setConfirmation(confirmation);
  session.setStage(VaultReviewSession::Stage::confirming);
  writeBoth(written, directory, "confirm",
            [&] { return std::make_unique<LargeOldReview>(model.largeOldModel(), [] {}); });
  session.setStage(VaultReviewSession::Stage::browsing);

  settle([] { return WorkerPool::shared().idle(); });
  QApplication::processEvents();
  BMFrameClock::shared().setTimeSource(nullptr);
  return written;
}

}  // namespace bm
