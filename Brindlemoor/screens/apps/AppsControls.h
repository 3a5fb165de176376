#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <vector>

namespace bm {

class BMShadowUnderlay;

// The two button looks of the Apps screen's action row:
// - lilac: the filled primary look, a lilac gradient 40 points tall with a
//   soft glow, darker while pressed, half opacity when disabled;
// - glass: the quiet secondary look, a glass fill with a thin border that
//   strengthens while pressed.
// The label never truncates: a long title widens the button.
class AppsButton : public QAbstractButton {
  Q_OBJECT

 public:
  enum class Look { lilac, glass };
  AppsButton(const QString& title, Look look, QWidget* parent = nullptr);
  void setTitle(const QString& title);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QFont labelFont() const;
  double padding() const;
  Look look_;
  BMShadowUnderlay* shadow_;
};

// A filter chip: a capsule with a short title, drawn as selected, as asking
// for attention (the violet accent), or plain.
class AppsFilterChip : public QAbstractButton {
  Q_OBJECT

 public:
  AppsFilterChip(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
  void setState(const QString& title, bool selected, bool attention);
  bool isSelected() const { return selected_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_ = false;
  bool attention_ = false;
};

// Shows the first of its variants whose ideal width fits the width it is
// given, else the last; the others stay hidden.
class AppsViewThatFits : public QWidget {
  Q_OBJECT

 public:
  explicit AppsViewThatFits(std::vector<QWidget*> variants, QWidget* parent = nullptr);
  QWidget* shown() const;
  // Chooses again (after a variant's content changed its width).
  void refit() { choose(width()); }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void choose(int width);
  std::vector<QWidget*> variants_;
};

}  // namespace bm
