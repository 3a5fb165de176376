#pragma once

#include <QFont>
#include <QWidget>

#include "kit/BMColor.h"
#include "kit/BMFrameClock.h"

namespace bm {

// A number label whose changed digits roll to their new value (upwards when
// the number grows, downwards when it shrinks) with digits of equal width;
// the text is aligned to the trailing edge so units stay put.
class BMRollingNumber : public QWidget {
  Q_OBJECT

 public:
  BMRollingNumber(const QString& text, const QFont& font, BMAdaptiveColor color, QWidget* parent = nullptr);
  void setText(const QString& text);
  // The roll's animation (slow unless set).
  void setAnimation(const BMAnimation& animation) { animation_ = animation; }
  // Extra space after every character, in points.
  void setTracking(double points);
  QString text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double cellWidth(QChar c) const;

  QString text_;
  QString previous_;
  bool rollsUp_ = true;
  QFont font_;
  BMAdaptiveColor color_;
  BMAnimation animation_ = BMMotion::slow();
  double tracking_ = 0;
  BMAnimatedValue progress_{1.0};
};

}  // namespace bm
