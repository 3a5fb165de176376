#pragma once

#include <QString>
#include <functional>

#include "disk/qt/LeftoverAppsSource.h"
#include "kit/GrowthCardShell.h"

namespace bm {

class BMCardTitle;
class BMText;

// The most recent removed app that left files behind, how much and in how
// many places; activating the card calls onReview (the app shell opens the
// Apps section). Without such an app it says whether anything watches.
class LeftoversCard : public GrowthCardShell {
  Q_OBJECT

 public:
  LeftoversCard(LeftoverAppsSource& source, std::function<void()> onReview, QWidget* parent = nullptr);

  bool showsApp() const { return shown_.has_value(); }

  static QString emptyDetail(bool watching);
  static QString placesDetail(int64_t places, bool byRecordedName = false);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();
  bool hits(const QPointF& point) const;

  LeftoverAppsSource& source_;
  std::function<void()> onReview_;
  std::optional<LeftoverAppsSource::LeftoverApp> shown_;
  BMCardTitle* title_;
  BMText* headline_;
  BMText* detail_;
};

}  // namespace bm
