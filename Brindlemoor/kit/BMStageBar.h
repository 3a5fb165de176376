#pragma once

#include <QWidget>
#include <vector>

#include "kit/BMEnvironment.h"
#include "sweep/BMSweepStages.h"

class QPainter;

namespace bm {

// The position of the flowing band within its 2.4-second cycle at a clock
// time (seconds since the reference date): 0 up to just under 1.
double stageFlowValue(double seconds);

// A finished stage: the done gradient from the leading to the trailing edge
// (clip first for a rounded shape).
void paintDoneGradient(QPainter& painter, const QRectF& rect);

// A band of the flow colours (violet, pink, peach) moving to the right, 240
// points per cycle; `phase` places it within one cycle.
namespace BMFlowFill {
inline constexpr double tileWidth = 240;
// How many 240-point tiles cover a fill of this width.
int tileCount(double width);
void paint(QPainter& painter, const QRectF& rect, double phase);
}  // namespace BMFlowFill

// A flowing band that moves itself on the frame clock; rests at phase 0
// under reduce motion and in still renderings. Fills its frame.
class BMStageFlow : public QWidget {
  Q_OBJECT

 public:
  explicit BMStageFlow(QWidget* parent = nullptr);
  // Draws one frame; true when it moves.
  static bool paint(QPainter& painter, const QRectF& rect, const BMEnvironment& environment, double seconds);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The one-line status of a sweep run: the first running stage with its
// progress ("Quick look 42%", "Full scan", "AI review · 3 of 12 folders"),
// else "Sweep complete" or "Sweep".
QString stagesSummaryText(const BMSweepStages& stages);

// The thin bar of a sweep run: one 3-point segment per stage the run takes
// part in, 3 points apart; a running stage fills with the flowing band, a
// finished one with the done gradient. It asks for frames only while a stage
// runs and motion is allowed.
class BMStageBar : public QWidget {
  Q_OBJECT

 public:
  struct Segment {
    QRectF track;
    enum class Fill { none, flow, done } fill = Fill::none;
    QRectF fillRect;  // flow only
  };

  explicit BMStageBar(const BMSweepStages& stages = {}, QWidget* parent = nullptr);
  void setStages(const BMSweepStages& stages);
  const BMSweepStages& stages() const { return stages_; }

  // The segments of a bar `width` points wide at a flow value; `still`
  // keeps the running fills at rest.
  static std::vector<Segment> layout(const BMSweepStages& stages, double width, double flow, bool still);
  static void paint(QPainter& painter, const QRectF& rect, const BMSweepStages& stages,
                    const BMEnvironment& environment, double seconds);

  QSize sizeHint() const override { return {240, 3}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BMSweepStages stages_;
};

}  // namespace bm
