#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bm {

// The first sentence of a Put Back's report: "Put back 3 items (1.5 GB).".
// When nothing came back it never counts 0 items: "Nothing could go back."
// (the report goes on with what stayed in the Trash), or, when nothing stayed
// either, "Nothing could go back — the Trash may have been emptied.".
std::string putBackCountSentence(int64_t restored, uint64_t bytes, size_t stayed);

}  // namespace bm
