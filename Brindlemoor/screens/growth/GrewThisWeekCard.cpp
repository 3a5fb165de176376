/*
 * Shows how much disk use changed over the past week, or since watching began if that is shorter,
 * with a small line and the names of what grew. The static functions turn a week's growth into
 * words, each with an answer for no data where that can occur. Signals from the history queue a
 * refresh, which reads the growth and the clock and fills all the rows together.
 */
#include "screens/growth/GrewThisWeekCard.h"

#include <QHBoxLayout>

#include "disk/GrowthMath.h"
#include "disk/GrowthTexts.h"
#include "disk/qt/GrowthHistory.h"
#include "disk/qt/GrowthWords.h"
#include "kit/BMCardTitle.h"
#include "kit/BMPalette.h"
#include "kit/BMSparkline.h"
#include "kit/BMText.h"
#include "platform/DateText.h"

namespace bm {

namespace {

QString text(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

}  // namespace

// An empty clock is replaced by the system's, because refresh() calls now_ unchecked and an empty
// std::function would throw.
GrewThisWeekCard::GrewThisWeekCard(GrowthHistory& history, Clock now, QWidget* parent)
    : GrowthCardShell(parent),
      history_(history),
      now_(now ? std::move(now) : Clock([] { return Date::now(); })),
      title_(new BMCardTitle({})),
      figure_(headline()),
      sparkline_(new BMSparkline({}, true, BMPalette::info())),
      contributors_(detail()) {
  figure_->setMaxLines(1);
  figure_->setMinimumScaleFactor(0.75);
  sparkline_->setFixedSize(70, 26);
  auto* figureRow = new QWidget;
  auto* row = new QHBoxLayout(figureRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(figure_, 0, Qt::AlignBottom);
  row->addStretch(1);
  row->addWidget(sparkline_, 0, Qt::AlignBottom);
  addRow(title_);
  addRow(figureRow);
  addRow(contributors_);
  connect(&history_, &GrowthHistory::weekGrowthChanged, this, &GrewThisWeekCard::scheduleRefresh);
  connect(&history_, &GrowthHistory::samplesChanged, this, &GrewThisWeekCard::scheduleRefresh);
  refresh();
}

// The tests run from the widest case to the narrowest, so a weekday is named only when the week is
// not full: growth since Tuesday reads "since yesterday" on Wednesday and "since Tuesday" on
// Friday. No change counts as grown.
QString GrewThisWeekCard::title(const std::optional<WeekGrowth>& week, Date now) {
  if (!week) return GrowthWords::tr("Grew this week");
  const bool shrank = week->bytes < 0;
  if (week->isFullWeek()) return shrank ? GrowthWords::tr("Shrank this week") : GrowthWords::tr("Grew this week");
  if (dateText::isDayBefore(week->since, now))
    return shrank ? GrowthWords::tr("Shrank since yesterday") : GrowthWords::tr("Grew since yesterday");
  const QString day = text(dateText::weekdayName(week->since));
  return shrank ? GrowthWords::tr("Shrank since %1").arg(day) : GrowthWords::tr("Grew since %1").arg(day);
}

QString GrewThisWeekCard::figure(const std::optional<WeekGrowth>& week) {
  return week ? text(signedByteDeltaText(week->bytes)) : QString(u'\u2014');
}

// A span of four times GrowthMath::day reads as 4 days. Zero counts as rising, in line with
// title().
QString GrewThisWeekCard::sparklineLabel(const WeekGrowth& week) {
  const QString days = GrowthWords::days(dayCount(week.span / GrowthMath::day));
  return week.bytes >= 0 ? GrowthWords::tr("Disk use over %1, rising").arg(days)
                         : GrowthWords::tr("Disk use over %1, falling").arg(days);
}

QString GrewThisWeekCard::contributorLine(const std::optional<WeekGrowth>& week) {
  if (!week) return GrowthWords::tr("Watching starts now \u2014 growth appears after a day.");
  if (week->contributors.empty())
    return GrowthWords::tr("Across the whole disk. A Sweep in a few days names what grew.");
  QStringList named;
  // Takes the first two in the order the history lists them, without sorting; a third is left out.
  for (size_t i = 0; i < std::min<size_t>(2, week->contributors.size()); ++i) {
    const GrowthContributor& c = week->contributors[i];
    named << text(c.label) + " " + text(signedByteDeltaText(c.delta));
  }
  return named.join(", ");
}

void GrewThisWeekCard::scheduleRefresh() {
  refreshLater_.request();
}

void GrewThisWeekCard::refresh() {
  refreshLater_.cancel();
  const std::optional<WeekGrowth>& week = history_.weekGrowth();
  // Read once, so that the title and the sparkline speak of the same moment.
  const Date now = now_();
  title_->setText(title(week, now));
  figure_->setText(figure(week));
  sparkline_->setVisible(week.has_value());
  // Without a week the sparkline is hidden and keeps its old points, which are replaced when a
  // week is there again.
  if (week) {
    sparkline_->setPoints(
        GrowthMath::sparklinePoints(history_.samples(), now.addingSeconds(-GrowthMath::week), now, 8));
    sparkline_->setAccessibleName(sparklineLabel(*week));
  }
  contributors_->setText(contributorLine(week));
}

}  // namespace bm
