/*
 * Computes both animations as pure functions of time, so a frame needs no earlier one.
 * heroLensPose splits its loop into legs of travel and rest. The cube functions share an offset
 * per index, which keeps drawing and landing in step; fallingCube itself goes on cycling, so
 * cubeHasLanded has to tell when a cube is done.
 */
#include "kit/IllustrationMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bm {

namespace {

struct Stop {
  double x, y;
};
constexpr Stop kStops[5] = {{772, 330}, {960, 296}, {1010, 434}, {733, 562}, {640, 372}};

double fractionalPart(double x) {
  return x - std::trunc(x);
}

}  // namespace

LensPose heroLensPose(double t) {
  const double loop = (t / 17 - std::floor(t / 17)) * 17;
  const int leg = static_cast<int>(std::floor(loop / 3.4)) % 5;
  const double u = loop - 3.4 * leg;
  const Stop from = kStops[(leg + 4) % 5];
  const Stop to = kStops[leg];
  LensPose pose;
  pose.stop = leg;
  if (u < 1.9) {
    const double p = std::clamp(u / 1.9, 0.0, 1.0);
    // e eases from 0 to 1 with no speed at either end; lift is 0 at both ends and peaks halfway.
    const double e = p * p * p * (6 * p * p - 15 * p + 10);
    const double lift = std::sin(std::numbers::pi * e);
    pose.x = from.x + (to.x - from.x) * e;
    pose.y = from.y + (to.y - from.y) * e - 36 * lift;
    pose.tiltDegrees = 6 * (to.x - from.x) / 520 * lift;
    pose.focus = 0;
  } else {
    // Both drifts complete whole waves over the 1.5 s rest, so the lens is back on its stop when
    // the next leg starts.
    const double q = (u - 1.9) / 1.5;
    pose.x = to.x + 3 * std::sin(2 * std::numbers::pi * q);
    pose.y = to.y + 2.5 * std::sin(4 * std::numbers::pi * q);
    pose.tiltDegrees = 0;
    pose.focus = std::sin(std::numbers::pi * q);
  }
  return pose;
}

namespace {

constexpr double golden = 0.61803398875;
constexpr double kFallSeconds = 2.6;
constexpr double kFalls = 2;  // the one under way when the view appears, and one more

}  // namespace

bool cubeHasLanded(int index, double seconds) {
  // Cube 0 has offset 0 and lands after 5.2 s; cube 1 has offset 0.618 and lands after about 3.6
  // s.
  return seconds / kFallSeconds + fractionalPart(index * golden) >= kFalls;
}

double fallRestsAfter(int cubeCount) {
  double last = 0;
  for (int i = 0; i < cubeCount; ++i) last = std::max(last, (kFalls - fractionalPart(i * golden)) * kFallSeconds);
  return last;
}

CubeState fallingCube(int index, double seconds, double width, double height) {
  CubeState cube;
  cube.phase = fractionalPart(seconds / kFallSeconds + index * golden);
  if (cube.phase < 0) cube.phase += 1;
  const double p = cube.phase;
  cube.side = 10 + 16 * fractionalPart(index * golden);
  cube.centerX = width * (0.42 + 0.16 * fractionalPart(3 * index * golden));
  // Starts a full side above the top edge, out of view even when turned; p² makes the fall speed
  // up.
  cube.centerY = (0.62 * height + cube.side) * p * p - cube.side;
  if (p < 0.1)
    cube.opacity = p * 10;
  else if (p <= 0.86)
    cube.opacity = 1;
  else
    cube.opacity = std::max(0.0, (1 - p) / 0.14);
  cube.angleDegrees = p * 220 * (index % 2 == 0 ? 1 : -1);
  return cube;
}

}  // namespace bm
