#pragma once

#include <QWidget>

namespace bm {

// The hairline between two rows: 1 point high, in the faint hairline colour,
// kept `left` and `right` points from the edges (a row's inset).
class BMDivider : public QWidget {
  Q_OBJECT

 public:
  explicit BMDivider(QWidget* parent = nullptr) : BMDivider(0, 0, parent) {}
  BMDivider(double left, double right, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double left_;
  double right_;
};

}  // namespace bm
