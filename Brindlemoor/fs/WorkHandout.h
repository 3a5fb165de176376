#pragma once

namespace bm {

// How a shared walk's workers hand out work: to an idle worker only (the
// app), or every subfolder and every folder in slices of two, so the sharing
// runs even with one worker (where tests check that the split never changes
// what is counted).
enum class WorkHandout { whenIdle, always };

}  // namespace bm
