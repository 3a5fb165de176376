#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "cleanup/Target.h"
#include "cleanup/qt/CleanerViewModel.h"
#include "disk/StorageReport.h"
#include "kit/BMFrameClock.h"
#include "kit/BMResultView.h"
#include "kit/BMSheetHost.h"
#include "screens/sweep/BMMeasuringView.h"
#include "screens/sweep/CachesActionBar.h"
#include "screens/sweep/CachesGroupTable.h"

class QVBoxLayout;

namespace bm {

class BMCenteredState;
class PreferenceStore;

// The All caches page: every catalogue target of at least 10 MB by cache
// group, with ticks, In Sweep switches and its own move to the Trash. The
// step, targets, ticks, confirmation and outcome are the caches-page
// model's; the page keeps only the last storage report it read.
class CachesView : public QWidget {
  Q_OBJECT

 public:
  // Reads the data volume; blocking, so it runs on a worker.
  using StorageProbe = std::function<std::optional<StorageReport>()>;

  // `homeTrash`: the trash folder the result's Open Trash shows.
  CachesView(CleanerViewModel& model, PreferenceStore& preferences, StorageProbe probe, std::string homeTrash,
             QWidget* parent = nullptr);
  ~CachesView() override;

  enum class State { idle, measuring, list, empty, result };
  State state() const { return state_; }
  const std::optional<StorageReport>& report() const { return report_; }

  // Parts, for tests and the tour (null when not shown).
  BMCenteredState* centeredState() const;
  QWidget* dismissibleNotice() const { return notice_; }
  QAbstractButton* measureButton() const { return measure_; }
  BMMeasuringView* measuringView() const { return measuring_; }
  CachesGroupTable* table() const { return table_; }
  CachesActionBar* actionBar() const { return bar_; }
  // Whether the bar is there or on its way in.
  bool actionBarShown() const;
  BMResultView* resultView() const { return result_; }
  BMSheetHost* sheets() const { return sheets_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  QWidget* buildIdle();
  QWidget* buildList();
  void refreshIdle();
  void refreshList();
  void refreshResult();
  void moveBar(bool shown);
  void placeBar();
  void followConfirmSheet();
  void refreshReport();

  CleanerViewModel& model_;
  PreferenceStore& preferences_;
  StorageProbe probe_;
  std::string homeTrash_;
  std::optional<StorageReport> report_;
  BMJob reportJob_{this, model_.workers()};  // the newest probe's report wins
  uint64_t preferenceObserver_ = 0;
  AppStep lastStep_;
  State state_ = State::idle;
  // The targets the table was built from.
  std::optional<std::vector<Target>> worthShown_;

  QVBoxLayout* layout_;
  QWidget* current_ = nullptr;
  QPointer<QWidget> notice_;
  std::optional<QString> noticeText_;
  QPointer<QAbstractButton> measure_;
  QPointer<BMMeasuringView> measuring_;
  QPointer<QWidget> listState_;
  QPointer<CachesGroupTable> table_;
  QPointer<QWidget> listColumn_;
  QPointer<CachesActionBar> bar_;
  // 0 hidden below the list ... 1 resting over it.
  BMAnimatedValue barMotion_;
  // Placed mid-slide: the next placement follows the bar's next paint.
  QPointer<BMResultView> result_;
  QPointer<BMSheetHost> sheets_;
  bool presenting_ = false;
};

}  // namespace bm
