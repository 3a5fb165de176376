#pragma once

#include <QPixmap>
#include <QPointer>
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

// Shows its content down to a height that eases between none and the
// content's full height (the content pinned to the top, the rest clipped),
// so the layout around it moves along. Runs on the frame clock only while it
// moves; opens and closes at once under reduce motion, in still renderings
// and while hidden. Closed, it is hidden.
class BMRevealBox : public QWidget {
  Q_OBJECT

 public:
  explicit BMRevealBox(QWidget* parent = nullptr);

  // Takes `content` (may be null), dropping the earlier one, shown open or
  // closed at once.
  void setContent(QWidget* content, bool open);
  QWidget* content() const { return content_; }
  void setOpen(bool open, const BMAnimation& animation = BMMotion::quick());
  bool isOpen() const { return open_; }
  bool isMoving() const { return fraction_.isMoving(); }
  // Called once a close has finished, at once or eased.
  void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }
  // 0 closed ... 1 open, now.
  double fraction() const { return fraction_.value(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int contentHeight(int width) const;
  int shownHeight(int width) const;
  void settle();

  QPointer<QWidget> content_;
  bool open_ = false;
  BMAnimatedValue fraction_{0};
  std::function<void()> onClosed_;
};

// Draws `widget` and everything in it at `opacity` (0...1). At full opacity
// it takes its opacity effect off: a widget under such an effect at 1 is
// drawn blank when its window is rendered into a picture.
void setWidgetOpacity(QWidget* widget, double opacity);

}  // namespace bm
