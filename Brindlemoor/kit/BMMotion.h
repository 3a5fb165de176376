#pragma once

#include "kit/Easing.h"

namespace bm {

// One standard animation: an ease-out of a duration, or a spring.
struct BMAnimation {
  enum class Curve { easeOut, spring };
  Curve curve = Curve::easeOut;
  double duration = 0.3;  // ease-out only
  Spring spring;          // spring only

  // Progress 0...1 (a spring may overshoot) at `elapsed` seconds.
  double progress(double elapsed) const;
  // Seconds until it rests.
  double totalDuration() const;
};

namespace BMMotion {
const BMAnimation& quick();         // ease-out 0.2 s
const BMAnimation& standard();      // ease-out 0.3 s
const BMAnimation& slow();          // ease-out 0.4 s
const BMAnimation& spring();        // response 0.45, damping 0.82
const BMAnimation& springGentle();  // response 0.6, damping 0.85
}  // namespace BMMotion

}  // namespace bm
