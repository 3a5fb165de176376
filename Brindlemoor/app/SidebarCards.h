#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "base/BMSection.h"
#include "platform/Date.h"
#include "sweep/BMSweepStages.h"
#include "sweep/SweepStage.h"
#include "sweep/SweepTotals.h"

namespace bm {

class BMText;
class GrowthHistory;

// What the sidebar's status card is chosen from.
struct StatusCardInputs {
  struct Sweep {
    SweepStage stage = SweepStage::idle;
    uint64_t itemsSeen = 0;
    uint64_t readyBytes = 0;
    std::optional<double> lastDuration;
    size_t tileCount = 0;
    uint64_t reclaimedBytes = 0;
    // Once Put Back brought any of the last reclaim home.
    std::optional<SweepTotals::LastReclaimPutBack> putBack;
  };
  BMSection section = BMSection::today;
  std::optional<Sweep> sweep;
  BMSweepStages stages;
  int64_t scannedCount = 0;
  std::optional<uint64_t> journalBytes;  // journal.json on disk; nothing when unknown
  bool isWatching = false;
  QString assistantName;  // "Claude Code", "Codex" or "Your assistant"
};

// The one card at the foot of the sidebar: a status card, or the watching
// card (kind watching, texts empty).
struct StatusCard {
  enum class Kind { sweeping, fullScan, assistant, sweepFinished, history, watching };
  Kind kind = Kind::sweeping;
  QString title;
  QString detail;
  bool dot = false;
  std::optional<BMSection> opens;  // the page a click opens
  bool operator==(const StatusCard&) const = default;
};

// The first rule that applies decides; nothing: no card.
std::optional<StatusCard> chooseStatusCard(const StatusCardInputs& inputs);

// A small filled circle in the accent colour (the live dots of the sidebar).
class BMDot : public QWidget {
  Q_OBJECT
 public:
  explicit BMDot(int diameter, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// One line of title (with a live dot) over up to two lines of detail on a
// soft rounded ground; reaches 4 points past its slot on both sides.
class BMStatusCard : public QWidget {
  Q_OBJECT
 public:
  BMStatusCard(const QString& title, const QString& detail, bool dot, QWidget* parent = nullptr);
  void setTexts(const QString& title, const QString& detail, bool dot);
  QString title() const;
  QString detail() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 signals:
  void clicked();

 private:
  QWidget* dotView_;
  BMText* title_;
  BMText* detail_;
};

// "Watching your home folder" and, once a reading exists, how old the
// current free-space reading is (looked at again every 30 s while shown).
class BMWatchingCard : public QWidget {
  Q_OBJECT
 public:
  explicit BMWatchingCard(GrowthHistory& history, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void refresh();

  QPointer<GrowthHistory> history_;
  BMText* age_;
  QTimer ticker_{this};
};

}  // namespace bm
