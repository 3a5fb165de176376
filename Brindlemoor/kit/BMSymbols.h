#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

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
// A badge: `shape` filled with `fill`, the symbol centred on it, scaled about
// its centre by `symbolScale` and drawn at `symbolOpacity`.
void paintBadge(QPainter& painter, const QPainterPath& shape, const QColor& fill, const QString& name, double pointSize,
                QFont::Weight weight, const QColor& color, double symbolScale = 1, double symbolOpacity = 1);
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

// A symbol on a round badge of a token colour; the symbol pops in as
// `progress` (when given) goes from 0 (scale 0.6, transparent) to 1.
class BMSymbolBadge : public QWidget {
  Q_OBJECT

 public:
  BMSymbolBadge(double diameter, BMAdaptiveColor fill, QString name, double pointSize, QFont::Weight weight,
                BMAdaptiveColor color, QWidget* parent = nullptr);
  void setName(const QString& name);
  const QString& name() const { return name_; }
  // Read at every drawing; the badge asks for frames while it is below 1.
  void setProgress(std::function<double()> progress);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BMAdaptiveColor fill_;
  QString name_;
  double pointSize_;
  QFont::Weight weight_;
  BMAdaptiveColor color_;
  std::function<double()> progress_;
};

}  // namespace bm
