/*
 * Words the history's forecast status as three rows of text. Two visitors pick the headline and
 * the detail sentence by the state the status holds, and the static functions wrap them, so the
 * wording depends only on their arguments. refresh() reads the status and the low-disk setting
 * afresh, once at construction and again on a signal from either.
 */
#include "screens/growth/ForecastCard.h"

#include <cmath>

#include "disk/GrowthTexts.h"
#include "disk/qt/GrowthHistory.h"
#include "disk/qt/GrowthWords.h"
#include "kit/BMCardTitle.h"
#include "kit/BMText.h"
#include "screens/growth/LowDiskNoticeSetting.h"

namespace bm {

namespace {

// std::visit needs an overload for each state, so a state added to ForecastStatus won't compile
// until it has words here and in DetailOf.
struct HeadlineOf {
  QString operator()(const ForecastStatus::Collecting&) const { return GrowthWords::tr("Too early to tell"); }
  QString operator()(const ForecastStatus::Steady&) const { return GrowthWords::tr("Not filling up"); }
  QString operator()(const ForecastStatus::Filling& filling) const {
    const GrowthForecast& f = filling.forecast;
    // Counts the days until free space meets the threshold, not zero: 34 GB free, a threshold of
    // 10 GB and -2 GB a day give 24 / 2 = 12. At or under the threshold it is 0, so the difference
    // never drops below zero.
    const double days =
        f.currentFree <= f.threshold ? 0 : static_cast<double>(f.currentFree - f.threshold) / -f.bytesPerDay;
    return days < 1 ? GrowthWords::tr("A day") : GrowthWords::approx(approxDays(days));
  }
  QString operator()(const ForecastStatus::BelowThreshold&) const { return GrowthWords::tr("Under 10 GB free"); }
};

struct DetailOf {
  bool notify;
  QString operator()(const ForecastStatus::Collecting& c) const {
    if (c.daysSoFar < 1) return GrowthWords::tr("Needs 3 days of readings \u2014 less than a day so far.");
    // Rounded down, so 2.9 days count as 2 and not as the 3 still being waited for.
    return GrowthWords::tr("Needs 3 days of readings \u2014 %1 so far.")
        .arg(GrowthWords::days(dayCount(std::floor(c.daysSoFar))));
  }
  QString operator()(const ForecastStatus::Steady& s) const {
    return GrowthWords::tr("Free space held steady over the last %1.").arg(GrowthWords::days(dayCount(s.basisDays)));
  }
  QString operator()(const ForecastStatus::Filling& f) const {
    const QString days = GrowthWords::days(dayCount(f.forecast.basisDays));
    return notify ? GrowthWords::tr("From %1 of growth. You\u2019ll hear from us at 10 GB free.").arg(days)
                  : GrowthWords::tr("From %1 of growth.").arg(days);
  }
  QString operator()(const ForecastStatus::BelowThreshold& b) const {
    const QString notFalling = GrowthWords::tr("Low, but not falling right now.");
    if (!b.forecast) return notFalling;
    if (b.forecast->currentFree == 0) return GrowthWords::tr("At this pace it fills in less than a day.");
    // A pace of 0 divides to an infinity, which the next line turns away together with rising free
    // space. 6 GB free at -2 GB a day gives 3 days.
    const double daysToFull = static_cast<double>(b.forecast->currentFree) / -b.forecast->bytesPerDay;
    if (b.forecast->bytesPerDay >= 0 || !std::isfinite(daysToFull)) return notFalling;
    return GrowthWords::tr("At this pace it fills in %1.").arg(GrowthWords::about(aboutDays(daysToFull)));
  }
};

}  // namespace

// The base's headline() and detail() are named in full because this class's static functions of
// the same names hide them.
ForecastCard::ForecastCard(GrowthHistory& history, PreferenceStore& preferences, QWidget* parent)
    : GrowthCardShell(parent),
      history_(history),
      notice_(new LowDiskNoticeSetting(preferences, this)),
      title_(new BMCardTitle({})),
      headline_(GrowthCardShell::headline()),
      detail_(GrowthCardShell::detail()) {
  headline_->setMaxLines(2);
  addRow(title_);
  addRow(headline_);
  addRow(detail_);
  connect(&history_, &GrowthHistory::forecastStatusChanged, this, &ForecastCard::refresh);
  connect(notice_, &LowDiskNoticeSetting::changed, this, &ForecastCard::refresh);
  refresh();
}

QString ForecastCard::title(const ForecastStatus& status) {
  return std::holds_alternative<ForecastStatus::Filling>(status.value) ? GrowthWords::tr("At this pace, full in")
                                                                       : GrowthWords::tr("At this pace");
}

QString ForecastCard::headline(const ForecastStatus& status) {
  return std::visit(HeadlineOf{}, status.value);
}

QString ForecastCard::detail(const ForecastStatus& status, bool notify) {
  return std::visit(DetailOf{notify}, status.value);
}

void ForecastCard::refresh() {
  const ForecastStatus& status = history_.forecastStatus();
  title_->setText(title(status));
  headline_->setText(headline(status));
  detail_->setText(detail(status, notice_->isOn()));
}

}  // namespace bm
