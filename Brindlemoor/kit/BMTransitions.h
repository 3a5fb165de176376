#pragma once

#include <QPixmap>
#include <QWidget>
#include <functional>

#include "kit/BMFrameClock.h"

namespace bm {

// Holds one content widget; change() applies a change to it and blends the
// look before into the look after: the old picture fades out, shrinking to
// `scaleFrom` about its centre, while the new one fades in, growing from it.
// Runs on the frame clock, asking for frames only while it blends; changes
// at once under reduce motion, in still renderings and while hidden.
class BMCrossFadeBox : public QWidget {
  Q_OBJECT

 public:
  explicit BMCrossFadeBox(QWidget* content, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }

  void change(const std::function<void()>& apply, const BMAnimation& animation = BMMotion::quick(),
              double scaleFrom = 1);
  bool isBlending() const { return progress_.isMoving(); }
  // 0 when a change starts, 1 once only the new look shows.
  double progress() const { return progress_.value(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void finish();

  QWidget* content_;
  QPixmap before_;
  double scaleFrom_ = 1;
  BMAnimatedValue progress_{1};
};

}  // namespace bm
