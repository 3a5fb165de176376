#pragma once

#include <QString>
#include <QWidget>

class QPainter;

namespace bm {

// The app's object illustrations ("ObjectApps", "ObjectTrash"), drawn by us
// as SVG in the kit's illustration palette, scaled to fit a square and
// hidden from accessibility.
namespace BMObjectArt {
// Draws the picture scaled to fit `box`, centred; an unknown name draws nothing.
void paint(QPainter& painter, const QRectF& box, const QString& name);
}  // namespace BMObjectArt

class BMObjectArtView : public QWidget {
  Q_OBJECT

 public:
  BMObjectArtView(QString name, int side, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {side_, side_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  int side_;
};

}  // namespace bm
