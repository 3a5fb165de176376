/*
 * Draws the progress bar of a sweep run and the moving colour band inside it. A clock time becomes
 * a flow value, layout() turns the stages and that value into plain rectangles, and paint() fills
 * them. The static paint functions hold no state of their own; the widgets around them supply the
 * environment and the clock time, and ask for the next frame while something moves. The stages
 * also supply the accessible name, so the text and the picture come from the same data.
 */
#include "kit/BMStageBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

#include "kit/BMFrameClock.h"
#include "kit/BMPalette.h"

namespace bm {

namespace {

constexpr double kCycle = 2.4;
constexpr double kBarHeight = 3;
constexpr double kGap = 3;
// Keeps a stage that has barely begun visible: with a share of 100 points and a fraction of 0.02,
// the fill is 8 points wide instead of 2.
constexpr double kSmallestFill = 8;
constexpr double kUnknownShare = 0.35;

bool isStill(const BMEnvironment& environment) {
  return environment.reduceMotion || environment.snapshotMode;
}

}  // namespace

// Takes just the first and last of the palette's stops, so colours between them have no effect
// here. The list must not be empty, because front() and back() need an element.
void paintDoneGradient(QPainter& painter, const QRectF& rect) {
  const std::vector<QColor>& stops = BMPalette::progressGradient();
  QLinearGradient gradient(rect.topLeft(), rect.topRight());
  gradient.setColorAt(0, stops.front());
  gradient.setColorAt(1, stops.back());
  painter.fillRect(rect, gradient);
}

double stageFlowValue(double seconds) {
  // std::fmod keeps the sign of its first argument, so a negative time needs the correction below:
  // -0.6 s gives -0.25, which becomes 0.75. A time of 3.0 s leaves 0.6 and gives 0.25.
  double value = std::fmod(seconds, kCycle) / kCycle;
  if (value < 0) value += 1;
  return value;
}

// One extra tile covers the partly filled end, the other makes up for the row starting up to a
// whole tile left of the fill. A width of 300 gives 1 + 2 = 3 tiles, which run from -240 to 480 at
// phase 0 and from -120 to 600 at phase 0.5.
int BMFlowFill::tileCount(double width) {
  return static_cast<int>(std::floor(std::max(0.0, width) / tileWidth)) + 2;
}

void BMFlowFill::paint(QPainter& painter, const QRectF& rect, double phase) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  const std::vector<QColor>& colors = BMPalette::flowGradient();
  painter.save();
  // The tiles stick out on both sides and are cut to the fill here. Intersecting keeps a clip the
  // caller has already set, such as a rounded shape.
  painter.setClipRect(rect, Qt::IntersectClip);
  const double start = rect.left() + phase * tileWidth - tileWidth;
  for (int i = 0, n = tileCount(rect.width()); i < n; ++i) {
    const QRectF tile(start + i * tileWidth, rect.top(), tileWidth, rect.height());
    QLinearGradient gradient(tile.topLeft(), tile.topRight());
    // Dividing by the number of colours leaves a last stretch for the way back to the first one:
    // three colours sit at 0, 1/3 and 2/3.
    for (size_t c = 0; c < colors.size(); ++c)
      gradient.setColorAt(static_cast<double>(c) / static_cast<double>(colors.size()), colors[c]);
    gradient.setColorAt(1, colors.front());  // the next tile starts where this one ends
    painter.fillRect(tile, gradient);
  }
  painter.restore();
}

BMStageFlow::BMStageFlow(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool BMStageFlow::paint(QPainter& painter, const QRectF& rect, const BMEnvironment& environment, double seconds) {
  const bool still = isStill(environment);
  BMFlowFill::paint(painter, rect, still ? 0 : stageFlowValue(seconds));
  return !still;
}

void BMStageFlow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Each moving frame asks for the next one, so a still drawing ends the chain by itself.
  if (paint(painter, rect(), renderContext::of(this), BMFrameClock::shared().now()))
    BMFrameClock::shared().requestFrame(this);
}

QString stagesSummaryText(const BMSweepStages& stages) {
  const auto stageText = [](const QString& lead, const BMSweepStages::Phase& phase) {
    const std::string percent = progressPercentText(phase.fraction);
    return percent.empty() ? lead : lead + " " + QString::fromStdString(percent);
  };
  if (stages.quick.isRunning()) return stageText(BMStageBar::tr("Quick look"), stages.quick);
  if (stages.full.isRunning()) return stageText(BMStageBar::tr("Full scan"), stages.full);
  if (stages.ai.isRunning()) {
    // tr() takes an int for %n and picks the plural form from it, so the total goes in there;
    // arg() then puts the finished folders in for %1.
    const int total = static_cast<int>(stages.aiFolders.total);
    return BMStageBar::tr("AI review \u00b7 %1 of %n folder(s)", nullptr, total).arg(stages.aiFolders.done);
  }
  return stages.isComplete() ? BMStageBar::tr("Sweep complete") : BMStageBar::tr("Sweep");
}

BMStageBar::BMStageBar(const BMSweepStages& stages, QWidget* parent) : QWidget(parent), stages_(stages) {
  setFixedHeight(static_cast<int>(kBarHeight));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(stagesSummaryText(stages_));
}

void BMStageBar::setStages(const BMSweepStages& stages) {
  // Equal stages return early and cause no repaint. Otherwise the accessible name has to be
  // renewed along with the stages it is derived from.
  if (stages == stages_) return;
  stages_ = stages;
  setAccessibleName(stagesSummaryText(stages_));
  update();
}

std::vector<BMStageBar::Segment> BMStageBar::layout(const BMSweepStages& stages, double width, double flow,
                                                    bool still) {
  using Kind = BMSweepStages::Phase::Kind;
  const std::vector<BMSweepStages::Phase> phases = stages.barPhases();
  const double count = static_cast<double>(phases.size());
  // With a width of 306 and three phases each share is (306 - 2 × 3) / 3 = 100, and the segments
  // start at 0, 103 and 206. A width too small for the gaps gives shares of 0; without phases the
  // loop never runs and the list is empty.
  const double share = std::max(0.0, (width - kGap * (count - 1)) / count);
  std::vector<Segment> segments;
  double x = 0;
  for (const BMSweepStages::Phase& phase : phases) {
    Segment segment;
    segment.track = QRectF(x, 0, share, kBarHeight);
    if (phase.kind == Kind::done) {
      segment.fill = Segment::Fill::done;
    } else if (phase.kind == Kind::running) {
      segment.fill = Segment::Fill::flow;
      const std::optional<double> fraction = sanitizedFraction(phase.fraction);
      if (fraction) {
        segment.fillRect = QRectF(x, 0, std::max(share * *fraction, kSmallestFill), kBarHeight);
      } else {
        // Without a usable fraction a block slides along the track: with a share of 100 it is 35
        // wide and its left edge moves from 0 towards 65, where its right edge meets the track's
        // end.
        const double fillWidth = std::max(share * kUnknownShare, kSmallestFill);
        const double travel = still ? 0 : (share - share * kUnknownShare) * flow;
        segment.fillRect = QRectF(x + travel, 0, fillWidth, kBarHeight);
      }
    }
    segments.push_back(segment);
    x += share + kGap;
  }
  return segments;
}

void BMStageBar::paint(QPainter& painter, const QRectF& rect, const BMSweepStages& stages,
                       const BMEnvironment& environment, double seconds) {
  const bool still = isStill(environment);
  const double flow = still ? 0 : stageFlowValue(seconds);
  const QColor track = BMPalette::accent().opacity(0.12).in(environment);
  painter.save();
  // layout() counts from 0, so the painter is moved to the bar's corner first.
  painter.translate(rect.topLeft());
  for (const Segment& segment : layout(stages, rect.width(), flow, still)) {
    painter.fillRect(segment.track, track);
    if (segment.fill == Segment::Fill::done) paintDoneGradient(painter, segment.track);
    // The flow value works twice for a fill of unknown length: layout() has moved the block by it,
    // and here it shifts the colours within.
    if (segment.fill == Segment::Fill::flow) BMFlowFill::paint(painter, segment.fillRect, flow);
  }
  painter.restore();
}

void BMStageBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const BMEnvironment environment = renderContext::of(this);
  paint(painter, rect(), stages_, environment, BMFrameClock::shared().now());
  if (stages_.isRunning() && !isStill(environment)) BMFrameClock::shared().requestFrame(this);
}

}  // namespace bm
