/*
 * Answers an explanation request at once with a failure text, ignoring the stop.
 */
#include "model/SpaceMapAssistant.h"

namespace bm {

void SpaceMapAssistant::explain(const ExplainRequest&, std::stop_token, std::function<void(ExplainOutcome)> done) {
  if (done) done(tr("No assistant is chosen.").toStdString());
}

}  // namespace bm
