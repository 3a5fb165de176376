#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "kit/BMColor.h"

class QPainter;

namespace bm {

// The app's own symbol set: one SVG per symbol name the screens use
// ("checkmark", "info.circle", "shield.lefthalf.filled", ...), drawn in one
// colour at a point size and a weight, like a glyph of the font.
namespace BMSymbols {
bool exists(const QString& name);
QStringList names();
// The square a symbol of `pointSize` occupies.
double side(double pointSize);
// Draws the symbol centred in `box`; an unknown name draws nothing.
void paint(QPainter& painter, const QRectF& box, const QString& name, double pointSize, QFont::Weight weight,
           const QColor& color);
QImage image(const QString& name, double pointSize, QFont::Weight weight, const QColor& color,
             double devicePixelRatio = 1);
}  // namespace BMSymbols

// A symbol as a widget, in a token colour.
class BMSymbolView : public QWidget {
  Q_OBJECT

 public:
  BMSymbolView(QString name, double pointSize, QFont::Weight weight, BMAdaptiveColor color, QWidget* parent = nullptr);

  void setName(const QString& name);
  void setColor(const BMAdaptiveColor& color);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString name_;
  double pointSize_;
  QFont::Weight weight_;
  BMAdaptiveColor color_;
};

}  // namespace bm
