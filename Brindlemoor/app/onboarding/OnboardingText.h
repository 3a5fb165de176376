#pragma once

#include <QAbstractButton>
#include <QVBoxLayout>
#include <QWidget>

#include "kit/BMColor.h"
#include "kit/BMFrameClock.h"
#include "kit/BMText.h"

namespace bm {

// The step's content placed in the onboarding's step area: 56 points in from
// the sides, 30 from the top, hanging from the top centre.
class OnbStepFrame : public QWidget {
  Q_OBJECT
 public:
  explicit OnbStepFrame(QWidget* content, QWidget* parent = nullptr);
};

// The small spaced-out label in capitals above a step's title.
class OnbEyebrow : public BMText {
  Q_OBJECT
 public:
  OnbEyebrow(const QString& text, const BMAdaptiveColor& tint, QWidget* parent = nullptr);
};

// A step's title: semibold, tight, at most three lines.
class OnbTitle : public BMText {
  Q_OBJECT
 public:
  OnbTitle(const QString& text, double size, QWidget* parent = nullptr);
};

// A step's paragraph: 15 points, at most six lines.
class OnbBody : public BMText {
  Q_OBJECT
 public:
  explicit OnbBody(const QString& text, QWidget* parent = nullptr);
};

// The two columns of a step with a picture, in the step's frame filling
// `step`: the left column (at most 460 wide) starts with the eyebrow, the
// title and the paragraph, the right column is empty; the step adds the rest.
struct OnbColumns {
  QVBoxLayout* left;
  QVBoxLayout* right;
};
OnbColumns onbColumns(QWidget* step, const QString& eyebrow, const QString& title, const QString& body,
                      int rightStretch);

// The Connect button of the assistant step: a bold label on a tall capsule
// of a lilac radial gradient, the same in light and dark, shrinking a little
// while pressed.
class BMLilacPillButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit BMLilacPillButton(const QString& title, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  double pressScale() const { return scale_.value(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BMAnimatedValue scale_{1.0};
};

}  // namespace bm
