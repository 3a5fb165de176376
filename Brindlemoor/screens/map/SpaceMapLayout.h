#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace bm {

// The map's two columns: a square stage for the rings (diameter d, framed d
// wide and d + 40 high) and a panel that takes the rest of the width. The
// one diameter follows from the space given: the panel's share is 0.38 of
// the width held within 300...364, and d stays within 280...600.
class SpaceMapLayout : public QWidget {
  Q_OBJECT

 public:
  // `stage` is told its diameter on every layout pass; the layout takes both
  // widgets.
  SpaceMapLayout(QWidget* stage, std::function<void(double)> setDiameter, QWidget* panel, QWidget* parent = nullptr);

  static double diameterFor(double width, double height);
  double diameter() const { return diameter_; }
  QWidget* stage() const { return stage_; }
  QWidget* panel() const { return panel_; }

  QSize sizeHint() const override { return {1000, 700}; }
  QSize minimumSizeHint() const override { return {580, 360}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  QPointer<QWidget> stage_;
  std::function<void(double)> setDiameter_;
  QPointer<QWidget> panel_;
  double diameter_ = 0;
};

}  // namespace bm
