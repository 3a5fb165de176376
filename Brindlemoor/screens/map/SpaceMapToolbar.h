#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "kit/BMEnvironment.h"
#include "model/SpaceMapModel.h"
#include "platform/qt/QueuedOnce.h"

class QPainter;

namespace bm {

class BMSpinner;
class ScanModel;
class SpaceMapBreadcrumb;

// The glass capsule of the toolbar's controls: the kit's glass in a capsule
// with a one-point edge inside it.
void paintSpaceMapGlassCapsule(QPainter& painter, const QRectF& rect, const BMEnvironment& environment);

// A row of segments on the glass capsule, one of them selected (a light
// capsule behind it), 34 high with 3 points of padding.
class SpaceMapSegments : public QWidget {
  Q_OBJECT

 public:
  struct Segment {
    QString label;   // text, or
    QString symbol;  // a symbol name (34 points wide)
    QString accessibleName;
    QString toolTip;
    bool available = true;
  };

  SpaceMapSegments(std::vector<Segment> segments, std::function<void(int)> onPick, QWidget* parent = nullptr);
  void setSelected(int index);
  void setAvailable(int index, bool available);
  int selected() const { return selected_; }
  QAbstractButton* segmentButton(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Segment> segments_;
  std::vector<QAbstractButton*> buttons_;
  std::function<void(int)> onPick_;
  int selected_ = 0;
};

// The row above the map: the breadcrumb, then the attribution spinner, the
// grouping picker and the map / list switch at the trailing end.
class SpaceMapToolbar : public QWidget {
  Q_OBJECT

 public:
  SpaceMapToolbar(SpaceMapModel& map, ScanModel& scan, QWidget* parent = nullptr);

  SpaceMapBreadcrumb* breadcrumb() const { return breadcrumb_; }
  SpaceMapSegments* groupingPicker() const { return grouping_; }
  SpaceMapSegments* presentationSwitch() const { return presentation_; }
  BMSpinner* spinner() const { return spinner_; }

  // A tap on crumb `node`: zoom to the top, the root or a node with room to
  // zoom into; select anything else.
  static void tapCrumb(SpaceMapModel& map, int64_t node);

 private:
  void refresh();
  void scheduleRefresh();

  QPointer<SpaceMapModel> map_;
  QPointer<ScanModel> scan_;
  SpaceMapBreadcrumb* breadcrumb_;
  BMSpinner* spinner_;
  SpaceMapSegments* grouping_;
  SpaceMapSegments* presentation_;
  QueuedOnce refreshLater_{this, [this] { refresh(); }};
};

}  // namespace bm
