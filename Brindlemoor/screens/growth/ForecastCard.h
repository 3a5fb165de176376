#pragma once

#include <QString>

#include "disk/GrowthForecast.h"
#include "kit/GrowthCardShell.h"

namespace bm {

class BMCardTitle;
class BMText;
class GrowthHistory;
class LowDiskNoticeSetting;
class PreferenceStore;

// When, at the present pace, the disk will be full. Follows the history's
// forecast status and the companion's low-disk setting.
class ForecastCard : public GrowthCardShell {
  Q_OBJECT

 public:
  ForecastCard(GrowthHistory& history, PreferenceStore& preferences, QWidget* parent = nullptr);

  static QString title(const ForecastStatus& status);
  static QString headline(const ForecastStatus& status);
  // `notify`: the companion will speak up at 10 GB free.
  static QString detail(const ForecastStatus& status, bool notify);

 private:
  void refresh();

  GrowthHistory& history_;
  LowDiskNoticeSetting* notice_;
  BMCardTitle* title_;
  BMText* headline_;
  BMText* detail_;
};

}  // namespace bm
