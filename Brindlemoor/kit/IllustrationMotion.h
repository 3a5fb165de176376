#pragma once

namespace bm {

// Where the hero illustration's lens is at a time (design units of the
// 1536 × 1024 picture; the loop lasts 17 s, five legs of 3.4 s).
struct LensPose {
  double x = 0, y = 0;
  double tiltDegrees = 0;
  double focus = 0;  // 0...1: how firmly the lens rests on its stop
  int stop = 0;      // the stop it heads for or rests on
};
LensPose heroLensPose(double seconds);

// The still frame's time: the lens rests on stop 2 at full focus.
inline constexpr double kHeroStillTime = 9.45;

// One falling cube of the after-reclaim animation at `seconds` since the fall
// started, in a view of the given size.
struct CubeState {
  double phase = 0;  // 0...1 through one fall
  double side = 0;   // points
  double centerX = 0, centerY = 0;
  double opacity = 0;
  double angleDegrees = 0;  // clockwise positive
};
CubeState fallingCube(int index, double seconds, double width, double height);
// Each cube ends the fall it is in when the view appears and falls once
// more; then it has landed for good and the view rests.
bool cubeHasLanded(int index, double seconds);
// When the last of `cubeCount` cubes has landed.
double fallRestsAfter(int cubeCount);

}  // namespace bm
