#pragma once

#include <QAbstractButton>
#include <QPainterPath>
#include <functional>
#include <optional>

#include "kit/BMColor.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"

namespace bm {

class BMShadowUnderlay;

// Painted content that leads a button's title (a stop glyph, a checkbox, a
// symbol).
struct BMButtonGlyph {
  QSizeF size;
  // Draws into the box; returns true while the drawing moves.
  std::function<bool(QPainter&, const QRectF&, const BMEnvironment&, bool enabled)> paint;
  double spacing = 8;
};

// Every button of the app takes one of these looks:
// - filled: the primary action, an accent-filled rounded rectangle;
// - bordered: the ordinary secondary action, a light card with a thin border
//   (optionally of a fixed height);
// - pill: a capsule with a soft double shadow and a springy press;
// - neutral: a quiet rectangle on the window's own colour;
// - quiet: text only, in the accent colour, faded when disabled;
// - reclaim: the primary filled action of the Sweep screens, a violet
//   gradient, 40 points tall;
// - plain: no chrome at all (the label alone);
// - outlined: a plain label under a thin capsule outline, no fill (a small
//   action inside a row).
// The label never wraps or truncates: a long title widens the button.
class BMButton : public QAbstractButton {
  Q_OBJECT

 public:
  // destructive: an action that cannot be undone (emptying the Trash), in
  // the caution colour, never the accent of a primary action.
  enum class Style { filled, bordered, pill, neutral, quiet, reclaim, plain, destructive, outlined };

  BMButton(const QString& title, Style style, QWidget* parent = nullptr);

  Style style() const { return style_; }
  // The label's font size (not used by pill and reclaim, which have their own).
  void setFontSize(double size);
  // Bordered, pill and outlined: a fixed height.
  void setFixedButtonHeight(std::optional<double> height);
  void setGlyph(std::optional<BMButtonGlyph> glyph);
  void setTitleColor(std::optional<BMAdaptiveColor> color);
  // A neutral button keeps its look when disabled (a sheet's Done behind its
  // confirmation stays as drawn); one that is disabled while it shows on its
  // own ("Stopping after this one…") fades like a bordered one instead.
  void setFadesWhenDisabled(bool fades);
  // A sheet's default action: Return clicks it (never set on a button that
  // moves, deletes or empties anything).
  void setDefaultAction(bool isDefault) { defaultAction_ = isDefault; }
  bool isDefaultAction() const { return defaultAction_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // The surface's outline in the button's coordinates (with the press scale).
  QPainterPath surfacePath() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool hitButton(const QPoint& position) const override;

 private:
  struct Metrics {
    QFont font;
    double padTop, padBottom, padLeading, padTrailing;
    double radius;
    bool monospacedDigits;
  };
  Metrics metrics() const;
  bool isCapsule() const { return style_ == Style::pill || style_ == Style::outlined; }
  double opacity() const;
  double pressScale() const;
  void pressedChanged();
  std::vector<struct BMShadow> shadows() const;

  Style style_;
  double fontSize_ = 13;
  std::optional<double> fixedHeight_;
  std::optional<BMButtonGlyph> glyph_;
  std::optional<BMAdaptiveColor> titleColor_;
  bool defaultAction_ = false;
  bool fadesWhenDisabled_ = false;
  BMAnimatedValue scale_{1.0};
  BMShadowUnderlay* shadow_ = nullptr;
};

}  // namespace bm
