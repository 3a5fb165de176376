#pragma once

#include <QAbstractButton>

#include "kit/BMColor.h"

namespace bm {

// A key cap ("esc", "Ctrl K"): the key's name on a small rounded plate in
// the rule colour. Clickable where it stands for an action.
class AskKeyCap : public QAbstractButton {
  Q_OBJECT

 public:
  struct Style {
    double fontSize = 12;
    BMAdaptiveColor ink;
    double padV = 3;
    double padH = 8;
    double radius = 7;
  };
  AskKeyCap(const QString& key, Style style, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Style style_;
};

}  // namespace bm
