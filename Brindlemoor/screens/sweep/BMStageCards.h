#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "assistant/IntelligenceProvider.h"
#include "base/BMSection.h"
#include "platform/Date.h"
#include "sweep/BMSweepStages.h"

namespace bm {

class IntelligenceCenter;
class StageCard;

// One card per stage of a sweep run, side by side: a numbered badge, the
// stage's title and status, a headline, a progress strip and a caption. The
// quick-look and assistant cards open the Sweep page once their stage is
// done, the full-scan card always opens the findings, and the assistant card
// asks for permission while the review needs it.
class BMStageCards : public QWidget {
  Q_OBJECT

 public:
  struct Fields {
    BMSweepStages stages;
    std::optional<double> quickDuration;  // seconds
    std::optional<Date> quickStarted;
    std::optional<QString> quickSummary;
    std::optional<QString> fullDetail;
    std::function<void(BMSection)> onOpen;
    std::function<void()> onAllowAI;
  };
  using Clock = std::function<Date()>;

  // `assistant` (may be null: none chosen) names the assistant and is
  // followed while the cards live.
  BMStageCards(Fields fields, IntelligenceCenter* assistant, QWidget* parent = nullptr);
  BMStageCards(Fields fields, IntelligenceCenter* assistant, Clock now, QWidget* parent = nullptr);

  void setStages(const BMSweepStages& stages);
  void setQuickDuration(std::optional<double> seconds);
  void setQuickStarted(std::optional<Date> started);
  void setQuickSummary(std::optional<QString> summary);
  void setFullDetail(std::optional<QString> detail);

  // The texts of the cards, for tests and the accessibility names.
  static QString elapsedText(double seconds);
  static QString fullStatusText(const BMSweepStages& stages);
  static QString aiStatusText(const BMSweepStages& stages, std::optional<IntelligenceProvider> provider);

  // The cards shown, in order (two while the assistant review is off).
  std::vector<QWidget*> cards() const;
  // Whether the quick-look clock ticks.
  bool clockRunning() const { return clock_.isActive(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();
  void refreshQuickStatus();
  void updateClock();
  std::optional<IntelligenceProvider> provider() const;

  Fields fields_;
  QPointer<IntelligenceCenter> assistant_;
  Clock now_;
  std::array<StageCard*, 3> cards_{};
  QTimer clock_{this};
};

}  // namespace bm
