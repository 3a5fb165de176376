#include "app/Seams.h"
#include "app/pages/Plugs.h"

namespace bm {

// The assistant's folder review is not built yet: never automatic, never a
// suggestion, never a sheet.
AssistantReviewSeam& assistantReview() {
  static AssistantReviewSeam* review = new AssistantReviewSeam;
  return *review;
}

}  // namespace bm
