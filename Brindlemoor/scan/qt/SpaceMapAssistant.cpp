/*
 * Answers before returning, with one fixed text, whatever the request.
 */
#include "scan/qt/SpaceMapAssistant.h"

namespace bm {

void SpaceMapAssistant::explain(const ExplainRequest&, std::stop_token, std::function<void(ExplainOutcome)> done) {
  if (done) done(std::string("No assistant is chosen."));
}

}  // namespace bm
