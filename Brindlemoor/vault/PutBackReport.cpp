/*
 * Words a Put Back's result from its counts, with the singular for exactly one item.
 */
#include "vault/PutBackReport.h"

#include "base/ByteFormat.h"

namespace bm {

std::string putBackCountSentence(int64_t restored, uint64_t bytes, size_t stayed) {
  // A negative count reads as none, and bytes go unused.
  if (restored <= 0)
    return stayed > 0 ? "Nothing could go back." : "Nothing could go back \u2014 the Trash may have been emptied.";
  return "Put back " + std::to_string(restored) + (restored == 1 ? " item (" : " items (") + formatByteCount(bytes) +
         ").";
}

}  // namespace bm
