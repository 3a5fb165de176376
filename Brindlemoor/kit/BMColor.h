#pragma once

#include <QColor>
#include <cstdint>
#include <optional>

#include "kit/BMEnvironment.h"

class QWidget;

namespace bm {

// A colour with a dark and a light version (packed 0xRRGGBB and an alpha
// each), resolved at every drawing against the scheme it is drawn in.
struct BMAdaptiveColor {
  uint32_t dark = 0;
  double darkAlpha = 1;
  uint32_t light = 0;
  double lightAlpha = 1;

  // The dark version for the dark scheme; the light one for the light scheme
  // and for an appearance that matches neither (none).
  QColor resolve(std::optional<BMScheme> scheme) const;
  QColor in(const BMEnvironment& environment) const { return resolve(environment.scheme); }
  QColor in(const QWidget* widget) const;
  // Both alphas multiplied by `factor`.
  BMAdaptiveColor opacity(double factor) const;
  // One colour in both schemes.
  static BMAdaptiveColor fixed(uint32_t rgb, double alpha = 1) { return {rgb, alpha, rgb, alpha}; }

  bool operator==(const BMAdaptiveColor&) const = default;
};

// The general maker of one-off adaptive colours.
QColor appearanceAdaptiveColor(std::optional<BMScheme> scheme, uint32_t dark, double darkAlpha, uint32_t light,
                               double lightAlpha);

// A colour from 0xRRGGBB and an alpha.
QColor rgbColor(uint32_t rgb, double alpha = 1);

// The colour with its brightness shifted by `amount` on each channel (the
// pressed look of the buttons).
QColor shiftedBrightness(const QColor& color, double amount);
// The colour blended `fraction` of the way toward white.
QColor blendedTowardWhite(const QColor& color, double fraction);
// The colour's alpha multiplied by `factor`.
QColor withOpacity(QColor color, double factor);

}  // namespace bm
