#include "screens/growth/ForecastCard.h"

#include <cmath>

#include "disk/GrowthTexts.h"
#include "disk/qt/GrowthHistory.h"
#include "kit/BMCardTitle.h"
#include "kit/BMText.h"
#include "screens/growth/LowDiskNoticeSetting.h"

namespace bm {

namespace {

QString text(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

struct HeadlineOf {
  QString operator()(const ForecastStatus::Collecting&) const { return "Too early to tell"; }
  QString operator()(const ForecastStatus::Steady&) const { return "Not filling up"; }
  QString operator()(const ForecastStatus::Filling& filling) const {
    const GrowthForecast& f = filling.forecast;
    const double days =
        f.currentFree <= f.threshold ? 0 : static_cast<double>(f.currentFree - f.threshold) / -f.bytesPerDay;
    return days < 1 ? "A day" : text(approxDaysText(days));
  }
  QString operator()(const ForecastStatus::BelowThreshold&) const { return "Under 10 GB free"; }
};

struct DetailOf {
  bool notify;
  QString operator()(const ForecastStatus::Collecting& c) const {
    const QString soFar =
        c.daysSoFar < 1 ? "less than a day so far" : text(dayCountText(std::floor(c.daysSoFar))) + " so far";
    return "Needs 3 days of readings \u2014 " + soFar + ".";
  }
  QString operator()(const ForecastStatus::Steady& s) const {
    return "Free space held steady over the last " + text(dayCountText(s.basisDays)) + ".";
  }
  QString operator()(const ForecastStatus::Filling& f) const {
    const QString line = "From " + text(dayCountText(f.forecast.basisDays)) + " of growth.";
    return notify ? line + " You\u2019ll hear from us at 10 GB free." : line;
  }
  QString operator()(const ForecastStatus::BelowThreshold& b) const {
    const QString notFalling = "Low, but not falling right now.";
    if (!b.forecast) return notFalling;
    if (b.forecast->currentFree == 0) return "At this pace it fills in less than a day.";
    const double daysToFull = static_cast<double>(b.forecast->currentFree) / -b.forecast->bytesPerDay;
    if (b.forecast->bytesPerDay >= 0 || !std::isfinite(daysToFull)) return notFalling;
    return "At this pace it fills in " + text(aboutDaysText(daysToFull)) + ".";
  }
};

}  // namespace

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
  return std::holds_alternative<ForecastStatus::Filling>(status.value) ? "At this pace, full in" : "At this pace";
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
