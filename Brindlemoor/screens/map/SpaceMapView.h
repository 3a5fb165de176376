#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "base/BMSection.h"
#include "model/SpaceMapModel.h"
#include "platform/qt/QueuedOnce.h"

class QStackedLayout;

namespace bm {

class BMSheetHost;
class ScanModel;
class SpaceMapInspector;
class SpaceMapLayout;
class SpaceMapStage;
class SpaceMapToolbar;

// The findings page's space map screen: the toolbar over one content region,
// which shows (in the map presentation) the loading state, the reclaim's
// progress or result, the refused state, the map with its inspector, or the
// idle state, with the Trash confirmation sheet over it; in the list
// presentation the findings list. It keeps the map model's graph in step with
// the scan model (rebuildIfNeeded on show and on every change of the build
// key). Everything it shows comes from the two models.
class SpaceMapView : public QWidget {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<void()> onScan;           // starts a home scan
    std::function<void(BMSection)> onOpen;  // opens a page of the window
    // Pages of the home screens; nothing: a plain stand-in.
    std::function<QWidget*()> makeFindings;
    std::function<QWidget*()> makeReclaimProgress;
    // The assistant's folder review box (nothing: none).
    std::function<QWidget*(const std::string& root, uint64_t bytes)> makeReviewBox;
    // Shows a sheet over the window; `onUserDismissed` runs when the user
    // sends it away (Escape). Nothing: the view's own sheet host.
    std::function<void(QWidget* sheet, std::function<void()> onUserDismissed)> presentSheet;
    std::function<void()> dismissSheet;
    std::function<double()> now;  // seconds since 1970
  };

  // What the content region shows.
  enum class State { list, loading, reclaimProgress, reclaimResult, refused, map, idle };

  SpaceMapView(SpaceMapModel& map, ScanModel& scan, Hooks hooks, QWidget* parent = nullptr);
  ~SpaceMapView() override;

  static State chooseState(const SpaceMapModel& map, const ScanModel& scan);
  State state() const { return state_; }
  SpaceMapToolbar* toolbar() const { return toolbar_; }
  SpaceMapStage* stage() const { return stage_; }
  SpaceMapInspector* inspector() const { return inspector_; }
  QWidget* content() const { return content_; }
  bool isConfirming() const { return sheet_ != nullptr; }
  QWidget* confirmationSheet() const { return sheet_; }

  // The inspected node: the selection when it is in the graph, else the zoom
  // root.
  static int64_t inspectedIndex(const SpaceMapModel& map);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void scheduleRefresh();
  void refresh();
  void rebuildGraph();
  void showState(State state);
  QWidget* makeState(State state);
  void refreshMap();
  void refreshSheet();
  QWidget* makeConfirmSheet();
  void closeSheet();

  QPointer<SpaceMapModel> map_;
  QPointer<ScanModel> scan_;
  Hooks hooks_;
  SpaceMapToolbar* toolbar_;
  QWidget* region_;
  QWidget* content_ = nullptr;
  State state_ = State::idle;
  bool hasState_ = false;
  SpaceMapModel::GraphRef idleGraph_;
  SpaceMapStage* stage_ = nullptr;
  SpaceMapInspector* inspector_ = nullptr;
  BMSheetHost* ownSheets_ = nullptr;
  QPointer<QWidget> sheet_;
  bool closingSheet_ = false;
  QueuedOnce refreshLater_{this, [this] { refresh(); }};
  QueuedOnce rebuildLater_{this, [this] {
                             if (isVisible()) rebuildGraph();
                           }};
};

}  // namespace bm
