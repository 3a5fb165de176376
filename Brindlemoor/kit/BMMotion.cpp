/*
 * Turns elapsed seconds into animation progress, by a spring or by an ease-out over a duration,
 * and supplies five shared presets, each built on first call and returned by reference.
 */
#include "kit/BMMotion.h"

namespace bm {

double BMAnimation::progress(double elapsed) const {
  if (curve == Curve::spring) return spring.value(elapsed);
  // Keeps the division below away from zero: without a duration the animation counts as finished
  // at once. Otherwise 0.15 s of a 0.3 s ease-out enters the curve at 0.5.
  if (duration <= 0) return 1;
  return easeOutCurve(elapsed / duration);
}

double BMAnimation::totalDuration() const {
  return curve == Curve::spring ? spring.settlingDuration() : duration;
}

namespace BMMotion {

const BMAnimation& quick() {
  static const BMAnimation animation{BMAnimation::Curve::easeOut, 0.2, {}};
  return animation;
}
const BMAnimation& standard() {
  static const BMAnimation animation{BMAnimation::Curve::easeOut, 0.3, {}};
  return animation;
}
const BMAnimation& slow() {
  static const BMAnimation animation{BMAnimation::Curve::easeOut, 0.4, {}};
  return animation;
}
const BMAnimation& spring() {
  static const BMAnimation animation{BMAnimation::Curve::spring, 0, Spring{0.45, 0.82}};
  return animation;
}
const BMAnimation& springGentle() {
  static const BMAnimation animation{BMAnimation::Curve::spring, 0, Spring{0.6, 0.85}};
  return animation;
}

}  // namespace BMMotion

}  // namespace bm
