#pragma once

#include <QWidget>

namespace bm {

class BMButton;
class BMRollingNumber;
class BMText;

// The bar floating over the bottom of the Sweep results: how much is ticked
// and where, what happens to it, and the Reclaim button. It only draws what
// the page gives it; its frame reaches `shadowMargin` past the bar on every
// side for the shadows.
class SweepReclaimBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int barHeight = 68;
  static constexpr int shadowMargin = 28;

  explicit SweepReclaimBar(QWidget* parent = nullptr);

  void set(uint64_t sum, const QString& summary, const QString& footnote, bool enabled);

  QString firstLine() const;
  QString footnote() const;
  BMButton* reclaimButton() const { return button_; }

 signals:
  void reclaim();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF barRect() const;

  BMRollingNumber* sum_;
  BMText* summary_;
  BMText* footnote_;
  BMButton* button_;
};

}  // namespace bm
