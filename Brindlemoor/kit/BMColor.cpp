/*
 * Turns packed colour pairs into QColor values for a scheme and offers small adjustments to
 * finished colours. Resolving runs from BMAdaptiveColor through appearanceAdaptiveColor to
 * rgbColor, which limits the alpha.
 */
#include "kit/BMColor.h"

#include <algorithm>

namespace bm {

QColor rgbColor(uint32_t rgb, double alpha) {
  // 0x3366CC gives 51, 102 and 204; bits above the lowest 24 are ignored.
  QColor color(static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff), static_cast<int>(rgb & 0xff));
  color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
  return color;
}

QColor appearanceAdaptiveColor(std::optional<BMScheme> scheme, uint32_t dark, double darkAlpha, uint32_t light,
                               double lightAlpha) {
  if (scheme == BMScheme::dark) return rgbColor(dark, darkAlpha);
  return rgbColor(light, lightAlpha);
}

QColor BMAdaptiveColor::resolve(std::optional<BMScheme> scheme) const {
  return appearanceAdaptiveColor(scheme, dark, darkAlpha, light, lightAlpha);
}

QColor BMAdaptiveColor::in(const QWidget* widget) const {
  return in(renderContext::of(widget));
}

BMAdaptiveColor BMAdaptiveColor::opacity(double factor) const {
  // The products are not limited here. An alpha of 0.8 times 1.5 is stored as 1.2 and becomes 1 in
  // rgbColor.
  return {dark, darkAlpha * factor, light, lightAlpha * factor};
}

QColor shiftedBrightness(const QColor& color, double amount) {
  // The amount is added, not multiplied, so black brightens too; 0.95 shifted by 0.1 stops at 1.
  auto shift = [amount](float channel) { return std::clamp(channel + static_cast<float>(amount), 0.0f, 1.0f); };
  return QColor::fromRgbF(shift(color.redF()), shift(color.greenF()), shift(color.blueF()), color.alphaF());
}

QColor blendedTowardWhite(const QColor& color, double fraction) {
  // A channel of 0.2 blended by 0.5 becomes 0.6.
  auto blend = [fraction](float channel) { return static_cast<float>(channel + (1.0 - channel) * fraction); };
  return QColor::fromRgbF(blend(color.redF()), blend(color.greenF()), blend(color.blueF()), color.alphaF());
}

QColor withOpacity(QColor color, double factor) {
  color.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
  return color;
}

}  // namespace bm
