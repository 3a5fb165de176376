#pragma once

#include <QPointer>
#include <QWidget>

#include "model/SpaceMapModel.h"

namespace bm {

class BMText;
class ScanModel;
class SunburstView;

// The sunburst on its stage: 20 points of room above the ring square and a
// one-line notice below it (d + 40 high). It shows the map model's graph
// through the window of the centre node, glows the selection below the
// centre, names the zoom root in the hole, and turns clicks into the map
// model's activate (a segment) and zoomOut (the hole), animated as the
// window moves.
class SpaceMapStage : public QWidget {
  Q_OBJECT

 public:
  SpaceMapStage(SpaceMapModel& map, ScanModel& scan, QWidget* parent = nullptr);

  void setDiameter(double diameter);
  SunburstView* view() const { return view_; }
  BMText* noticeLine() const { return notice_; }

  // The texts of the stage, for tests and accessibility.
  static QString tooltipDetail(const SpaceMapGraph::Node& node, std::optional<int64_t> growth);
  static QString notice(bool treeIsStale, bool graphIsTruncated);
  static QString accessibilitySummary(const SpaceMapGraph& graph, int64_t root, std::optional<int64_t> selected);

 private:
  void refreshGraph();
  void refreshPlace(bool animated);
  void refreshNotice();

  QPointer<SpaceMapModel> map_;
  QPointer<ScanModel> scan_;
  SunburstView* view_;
  BMText* notice_;
  double diameter_ = 600;
};

}  // namespace bm
