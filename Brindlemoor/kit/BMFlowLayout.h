#pragma once

#include <QLayout>
#include <QList>

namespace bm {

// The wrapping row: children at their ideal sizes, left to right, a new line
// whenever the next child would pass the right edge; lines keep their free
// space at the right and their children share the top edge.
class BMFlowLayout : public QLayout {
  Q_OBJECT

 public:
  BMFlowLayout(double spacing, double lineSpacing, QWidget* parent = nullptr);
  ~BMFlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  QList<QLayoutItem*> items_;
  double spacing_, lineSpacing_;
};

}  // namespace bm
