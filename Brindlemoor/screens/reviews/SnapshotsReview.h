#pragma once

#include <QAbstractButton>
#include <vector>

#include "disk/LocalSnapshots.h"
#include "screens/reviews/ReviewKit.h"
#include "screens/reviews/ReviewSheet.h"

class QTimer;

namespace bm {

class LocalSnapshotsModel;
class SnapshotRow;
class SnapshotsBar;

// The amber button of actions that cannot be undone.
class BMPermanentButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit BMPermanentButton(const QString& title, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The sheet of snapper's snapshots: how many there are, the notes, one row
// per snapshot to tick, the bar with the selection, the running deletion or
// its outcome, and the permanent-deletion confirmation. When snapper refuses
// this account it says what Linux said and what to do; Timeshift's snapshots
// are shown as managed there, read-only.
class SnapshotsReview : public ReviewSheet {
  Q_OBJECT
 public:
  explicit SnapshotsReview(LocalSnapshotsModel& model, std::function<void()> onClose = nullptr,
                           QWidget* parent = nullptr);

  QSize sizeHint() const override { return {780, 600}; }
  QString countLine() const;
  QString explanation() const;
  std::vector<std::pair<QString, QString>> notes() const;

 protected:
  void buildContent(QWidget* column) override;
  QWidget* buildBar() override;
  QWidget* buildOverlay() override;
  bool closesOnEscape() const override;
  void refreshTicks() override;
  void disappeared() override;

 private:
  LocalSnapshotsModel& model_;
  std::vector<SnapshotRow*> rows_;
  SnapshotsBar* bar_ = nullptr;
};

// One snapshot: its tick (or its deletion mark while deleting), when it was
// taken, its number and description, and its size where snapper tells it.
class SnapshotRow : public ReviewRowFrame {
  Q_OBJECT
 public:
  SnapshotRow(LocalSnapshotsModel& model, LocalSnapshot snapshot, QWidget* parent = nullptr);
  void refresh();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  LocalSnapshotsModel& model_;
  LocalSnapshot snapshot_;
  ReviewSelector* selector_;
  QWidget* mark_;
};

// The bar of the snapshots sheet.
class SnapshotsBar : public ReviewBarFrame {
  Q_OBJECT
 public:
  explicit SnapshotsBar(LocalSnapshotsModel& model, QWidget* parent = nullptr);
  void refresh();

  QString summaryLine() const;
  QString noteLine() const;
  QString deleteTitle() const;
  QString progressTitle() const;
  QString timeLeftText(Date now) const;

 private:
  LocalSnapshotsModel& model_;
  QWidget* summary_;
  BMText* summaryLine_;
  BMText* noteLine_;
  QWidget* running_;
  BMText* progressTitle_;
  QWidget* progressBar_;
  BMText* timeLeft_;
  QTimer* timeLeftTimer_;
  BMSelectAllButton* selectAll_;
  BMPermanentButton* delete_;
  QAbstractButton* stop_;
  QAbstractButton* done_;
};

// The confirmation of a permanent deletion: what goes, why it cannot come
// back, the acknowledgement and the two buttons.
class SnapshotDeleteConfirm : public QWidget {
  Q_OBJECT
 public:
  SnapshotDeleteConfirm(std::vector<LocalSnapshot> snapshots, std::function<bool()> acknowledged,
                        std::function<void(bool)> setAcknowledged, bool working, std::function<void()> onCancel,
                        std::function<void()> onDelete, QWidget* parent = nullptr);
  static QString question(size_t count);
};

}  // namespace bm
