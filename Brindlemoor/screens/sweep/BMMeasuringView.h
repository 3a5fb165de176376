#pragma once

#include <QWidget>

#include "kit/BMFrameClock.h"

namespace bm {

// The All caches page while the catalogue is measured or ticked caches move:
// a title, one detail line and a thin progress bar, centred in the space it
// is given. The bar eases to a new fill in 0.3 s, at once under reduce
// motion.
class BMMeasuringView : public QWidget {
  Q_OBJECT

 public:
  BMMeasuringView(const QString& title, const QString& message, double progress, QWidget* parent = nullptr);

  void setInputs(const QString& title, const QString& message, double progress);
  QString title() const { return title_; }
  // The detail line as drawn.
  QString messageText() const;
  // The fill's width on a track of `trackWidth`, at the current progress.
  double fillWidth(double trackWidth) const;
  // The fill as drawn now (for tests: it reaches fillWidth once eased).
  double drawnFillWidth() const;

  static constexpr double trackWidth = 340;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The detail line cut to the width, cut again only when either changes
  // (the bar redraws every frame while it eases).
  const QString& fittedMessage(int width);

  QString title_;
  QString message_;
  double progress_ = 0;
  BMAnimatedValue fill_;
  QString fitted_;
  QString fittedFrom_;
  int fittedWidth_ = -1;
};

}  // namespace bm
