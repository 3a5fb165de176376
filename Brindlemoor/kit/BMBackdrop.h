#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>

#include "platform/qt/QueuedOnce.h"

class QPainter;
class QPainterPath;
class QWidget;

namespace bm {

// What lies behind a sheet, a popover or the Ask palette, as their material
// shows it: the window under `host` (its parent widget, without the host and
// what floats in it), grabbed once when the surface opens and again after the
// window was resized, blurred as a deep shadow is. Surfaces paint it under
// their fill, so the page behind shows as colour, never as legible text.
// Nothing is grabbed in snapshot mode or under reduce transparency, where the
// surfaces are solid.
class BMBackdrop : public QObject {
  Q_OBJECT

 public:
  explicit BMBackdrop(QWidget* host);

  // Grabs and blurs the window now.
  void capture();
  // Grabs it again on the next turn (after a resize has been laid out).
  void captureSoon();
  void clear();
  bool isCaptured() const { return !blurred_.isNull(); }

  // Paints the blurred window under `shape`, given in `surface`'s
  // coordinates; false when there is nothing to paint.
  bool paint(QPainter& painter, const QWidget* surface, const QPainterPath& shape) const;

  // The backdrop of the nearest host at or above `widget`, if any.
  static const BMBackdrop* of(const QWidget* widget);

  // How much the window is blurred (points; the deep shadow's blur).
  static constexpr double kBlur = 30;

 private:
  QPointer<QWidget> host_;
  QImage blurred_;  // at kScale of the window's size
  QueuedOnce captureLater_;
};

}  // namespace bm
