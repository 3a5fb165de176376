/*
 * Draws the free-space card from one model that the card owns and the plot widget reads by
 * reference. A change in the readings or the forecast queues a rebuild, which makes the model
 * anew, passes its texts to the labels and asks the plot to repaint; a new moment from setNow()
 * rebuilds at once. Painting only reads the model, so whatever changes it must go through
 * rebuild() to keep line, labels and accessible text in step. The low-disk setting touches only
 * the note under the chart.
 */
#include "screens/growth/FreeSpaceChart.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "base/ByteFormat.h"
#include "disk/GrowthTexts.h"
#include "disk/qt/GrowthHistory.h"
#include "disk/qt/GrowthWords.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMType.h"
#include "platform/DateText.h"
#include "screens/growth/LowDiskNoticeSetting.h"

namespace bm {

namespace {

constexpr double plotHeight = 150;
constexpr double labelGap = 6;

QString text(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

// Negative values become 0 first, since converting a negative double to an unsigned integer is
// undefined.
QString bytesText(double value) {
  return text(formatByteCount(static_cast<uint64_t>(std::max(0.0, value))));
}

// Zero goes without a unit. Other ticks are converted unclamped, so they must not be negative.
QString axisLabel(double value) {
  return value == 0 ? QString("0") : text(shortByteText(static_cast<uint64_t>(value)));
}

BMAdaptiveColor cardFill() {
  return BMPalette::frost(0.045, 0.725);
}
BMAdaptiveColor cardStroke() {
  return BMPalette::lineNineTenths(0.08);
}
BMAdaptiveColor faintFill() {
  return BMPalette::lineNineTenths(0.06);
}

QFont captionFont() {
  return BMType::system(11);
}

// Made without a parent; the caption row's layout gives the label to caption_, which then owns it.
// Digits of equal width keep the text from shifting as figures change.
BMText* captionText() {
  auto* label = new BMText({}, captionFont(), BMPalette::ink().opacity(0.6));
  label->setMaxLines(1);
  label->setMonospacedDigits(true);
  return label;
}

}  // namespace

// The plot area: the chart, or the waiting state while there is no data.
class FreeSpacePlot : public QWidget {
 public:
  // Keeps a reference, not a copy, so the chart must assign into its model and never replace the
  // object.
  explicit FreeSpacePlot(const FreeSpaceChart::Model& model) : model_(model) { setFixedHeight(plotHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment env = renderContext::of(this);
    if (model_.hasData)
      paintChart(painter, env);
    else
      paintWaiting(painter, env);
  }

 private:
  void paintWaiting(QPainter& painter, const BMEnvironment& env) {
    const double top = 20, rows = 3;
    // Shares out what is left under the top margin and the three 1-point lines: (150 - 20 - 3) / 3
    // is about 42.3, which puts the lines at about 20, 63.3 and 106.7 and ends the last band at
    // the bottom edge.
    const double share = (height() - top - rows) / rows;
    for (int i = 0; i < rows; ++i) painter.fillRect(QRectF(0, top + i * (1 + share), width(), 1), faintFill().in(env));
    const QFont font = BMType::system(13);
    const QString line = FreeSpaceChart::tr("Watching starts now \u2014 the line appears after a day of readings.");
    const double w = textLineWidth(line, font);
    drawTextLine(painter, QPointF((width() - w) / 2, (height() - textLineHeight(font)) / 2), line, font,
                 BMPalette::ink().opacity(0.62).in(env));
  }

  void paintChart(QPainter& painter, const BMEnvironment& env) {
    const QFont labelFont = BMType::system(10);
    // The widest tick label sets the right margin, so it must be measured before the plot
    // rectangle is laid out.
    double labelWidth = 0;
    for (double tick : model_.yTicks)
      labelWidth = std::max(labelWidth, textLineWidth(axisLabel(tick), labelFont, true));
    const double labelHeight = textLineHeight(labelFont);
    // Half a label's height stays free above and below, because tick labels are centred on their
    // lines and those at the ends would otherwise be cut off.
    const QRectF plot(0, labelHeight / 2, width() - labelWidth - labelGap, height() - labelHeight);
    // At least one second, so that a domain of no length does not divide by zero.
    const double span = std::max(1.0, model_.domainEnd.secondsSince(model_.domainStart));
    // Maps time to x and bytes to y, with y growing downwards. In a plot from 6 to 144, 25 GB of a
    // 100 GB yMax lies at 144 - 0.25 * 138 = 109.5. The model must give a yMax above zero.
    auto at = [&](const GrowthMath::Point& p) {
      return QPointF(plot.left() + p.date.secondsSince(model_.domainStart) / span * plot.width(),
                     plot.bottom() - p.value / model_.yMax * plot.height());
    };
    auto yOf = [&](double value) { return plot.bottom() - value / model_.yMax * plot.height(); };

    for (double tick : model_.yTicks) {
      const double y = yOf(tick);
      painter.fillRect(QRectF(plot.left(), y - 0.5, plot.width(), 1), faintFill().in(env));
      drawTextLine(painter, QPointF(plot.right() + labelGap, y - labelHeight / 2), axisLabel(tick), labelFont,
                   BMPalette::ink().opacity(0.5).in(env), true);
    }

    // Dash lengths count in pen widths, so at width 1 this is 4 on and 5 off. Flat caps matter:
    // round or square ones would lengthen the dashes into the gaps.
    QPen rule(BMPalette::caution().opacity(0.45).in(env), 1, Qt::CustomDashLine, Qt::FlatCap);
    rule.setDashPattern({4, 5});
    painter.setPen(rule);
    const double ruleY = yOf(static_cast<double>(lowSpaceThreshold));
    painter.drawLine(QPointF(plot.left(), ruleY), QPointF(plot.right(), ruleY));

    const QPen measured(BMPalette::info().in(env), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Each segment is a path of its own, so no line bridges the space between two. A segment must
    // hold at least one point, as front() is read unchecked.
    for (const auto& segment : model_.segments) {
      QPainterPath line(at(segment.front()));
      for (size_t i = 1; i < segment.size(); ++i) line.lineTo(at(segment[i]));
      painter.strokePath(line, measured);
    }
    if (model_.jump) {
      painter.setPen(QPen(BMPalette::accent().in(env), 2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
      painter.drawLine(at(model_.jump->from), at(model_.jump->to));
    }
    if (model_.forecastLine) {
      QPen pace(BMPalette::info().opacity(0.65).in(env), 2, Qt::CustomDashLine, Qt::FlatCap);
      pace.setDashPattern({3, 3});  // in line widths: 6 on, 6 off
      painter.setPen(pace);
      painter.drawLine(at(model_.forecastLine->from), at(model_.forecastLine->to));
    }
    // Dots come last so that they cover the line ends. A jump marks both its ends and takes the
    // place of the dot on the last reading.
    if (model_.jump) {
      dot(painter, at(model_.jump->from), BMPalette::info(), 8, env);
      dot(painter, at(model_.jump->to), BMPalette::accent(), 10, env);
    } else if (model_.last) {
      dot(painter, at(*model_.last), BMPalette::info(), 8, env);
    }
  }

  static void dot(QPainter& painter, const QPointF& centre, const BMAdaptiveColor& color, double diameter,
                  const BMEnvironment& env) {
    const QRectF box(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.in(env));
    painter.drawEllipse(box);
    painter.setBrush(Qt::NoBrush);
    // The ring in the canvas colour is centred on the dot's edge, so its inner half covers the
    // fill: a dot of 8 shows 6 of colour inside a ring reaching out to 10.
    painter.setPen(QPen(BMPalette::canvas().in(env), 2));
    painter.drawEllipse(box);
  }

  const FreeSpaceChart::Model& model_;
};

// plot_ is handed model_ here, so model_ has to stay declared before it in the class. The model is
// still empty then; the rebuild() at the end fills it and needs all the labels in place.
FreeSpaceChart::FreeSpaceChart(GrowthHistory& history, Date now, PreferenceStore& preferences, QWidget* parent)
    : QWidget(parent),
      history_(history),
      now_(now),
      notice_(new LowDiskNoticeSetting(preferences, this)),
      dashedNote_(new BMText(tr("dashed: where this pace leads"), BMType::system(12), BMPalette::ink().opacity(0.66))),
      status_(new BMText({}, BMType::system(13), BMPalette::ink().opacity(0.82))),
      plot_(new FreeSpacePlot(model_)),
      caption_(new QWidget),
      start_(captionText()),
      today_(captionText()),
      note_(captionText()) {
  auto* title = new BMText(tr("Free space, last 30 days"), BMType::system(14, QFont::DemiBold), BMPalette::ink());
  for (BMText* label : {title, dashedNote_, status_}) label->setMaxLines(1);
  status_->setMonospacedDigits(true);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(12);
  titleRow->addWidget(title, 0, Qt::AlignBottom);
  titleRow->addWidget(dashedNote_, 0, Qt::AlignBottom);
  titleRow->addStretch(1);  // with the spacing around it, at least 8 points
  titleRow->addWidget(status_, 0, Qt::AlignBottom);

  auto* captionRow = new QHBoxLayout(caption_);
  captionRow->setContentsMargins(0, 0, 0, 0);
  captionRow->setSpacing(0);
  captionRow->addWidget(start_, 0, Qt::AlignVCenter);
  captionRow->addSpacing(8);
  // This stretch and the later one are equal, which sets today_ midway between its neighbours, not
  // necessarily at the card's centre.
  captionRow->addStretch(1);
  captionRow->addWidget(today_, 0, Qt::AlignVCenter);
  captionRow->addSpacing(8);
  captionRow->addStretch(1);
  captionRow->addWidget(note_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 16, 18, 12);
  column->setSpacing(8);
  column->addLayout(titleRow);
  column->addWidget(plot_);
  column->addWidget(caption_);

  connect(&history_, &GrowthHistory::samplesChanged, this, &FreeSpaceChart::scheduleRebuild);
  connect(&history_, &GrowthHistory::forecastStatusChanged, this, &FreeSpaceChart::scheduleRebuild);
  connect(notice_, &LowDiskNoticeSetting::changed, this, &FreeSpaceChart::showNote);
  rebuild();
}

// Rebuilds even though no reading changed, because the window of samples ends at this moment.
void FreeSpaceChart::setNow(Date now) {
  if (now == now_) return;
  now_ = now;
  rebuild();
}

std::vector<BMTextRun> FreeSpaceChart::statusLine(const ForecastStatus& status) {
  if (std::holds_alternative<ForecastStatus::Collecting>(status.value))
    return {{tr("A forecast needs 3 days of readings"), std::nullopt, BMPalette::ink().opacity(0.66)}};
  if (std::holds_alternative<ForecastStatus::Steady>(status.value))
    return {{GrowthWords::tr("Not filling up"), {}, {}}};
  if (std::holds_alternative<ForecastStatus::BelowThreshold>(status.value))
    return {{GrowthWords::tr("Under 10 GB free"), {}, {}}};
  // Only Filling is left here. std::get throws for another state, so a new one needs its own
  // branch above.
  const DaySpan span = approxDays(std::get<ForecastStatus::Filling>(status.value).forecast.daysLeft());
  // "Full within a day", never "Full in within a day".
  return {{span.unit == DaySpan::Unit::underADay ? tr("Full ") : tr("Full in "), {}, {}},
          {GrowthWords::approx(span), BMType::system(13, QFont::Bold), std::nullopt},
          {tr(" without a reclaim"), {}, {}}};
}

QString FreeSpaceChart::accessibilitySummary(const Model& model) {
  if (!model.last) return tr("No readings yet");
  QString summary = tr("Free space now %1").arg(bytesText(model.last->value));
  if (const auto forecast = model.status.forecast())
    summary += tr("; at this pace under 10 GB in %1").arg(GrowthWords::about(aboutDays(forecast->daysLeft())));
  return summary;
}

// A jump wins over the last reading, and only the figure after it is accented. With neither, there
// are no runs and the label is emptied.
std::vector<BMTextRun> FreeSpaceChart::todayFigure(const Model& model) {
  if (model.jump)
    return {{tr("today: %1 \u2192 ").arg(bytesText(model.jump->from.value)), {}, {}},
            {bytesText(model.jump->to.value), std::nullopt, BMPalette::accentInk()}};
  if (model.last) return {{tr("today: %1").arg(bytesText(model.last->value)), {}, {}}};
  return {};
}

QString FreeSpaceChart::warningNote(bool notify) {
  return notify ? tr("10 GB: we\u2019ll warn you") : tr("10 GB line");
}

void FreeSpaceChart::scheduleRebuild() {
  rebuildLater_.request();
}

// Drops a queued request first, as this run already takes in the current readings and status. The
// model comes next, since all that follows reads it.
void FreeSpaceChart::rebuild() {
  rebuildLater_.cancel();
  model_ = Model::make(history_.samples(Model::window, now_), history_.forecastStatus(), now_);
  dashedNote_->setVisible(model_.forecastLine.has_value());
  status_->setVisible(model_.hasData);
  status_->setRuns(statusLine(model_.status));
  caption_->setVisible(model_.hasData);
  start_->setText(text(dateText::dayAndShortMonth(model_.domainStart)));
  today_->setRuns(todayFigure(model_));
  showNote();
  plot_->setAccessibleName(tr("Free space, last 30 days"));
  plot_->setAccessibleDescription(accessibilitySummary(model_));
  // The plot cannot notice that the model behind its reference changed, so it has to be told to
  // repaint.
  plot_->update();
}

void FreeSpaceChart::showNote() {
  note_->setText(warningNote(notice_->isOn()));
}

// Paints only the card's ground and edge; Qt draws the child widgets over it afterwards.
void FreeSpaceChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const BMEnvironment env = renderContext::of(this);
  painter.fillPath(continuousRoundedRect(rect(), 18), cardFill().in(env));
  strokeInside(painter, rect(), 18, cardStroke().in(env), 1);
}

}  // namespace bm
