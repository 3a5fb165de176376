#include "sweep/SkippedTargets.h"

#include <stdexcept>

#include "platform/Logging.h"
#include "platform/PreferenceStore.h"
#include "sweep/TextPieces.h"

namespace bm {

std::set<std::string> parseTargetList(const std::string& text) {
  const std::vector<std::string> pieces = nonEmptyPieces(text, ',');
  return {pieces.begin(), pieces.end()};
}

std::set<std::string> loadSkippedTargets(const PreferenceStore& store) {
  return parseTargetList(store.stringValue(kSkippedTargetsKey).value_or(""));
}

void saveSkippedTargets(const std::set<std::string>& ids, PreferenceStore& store) {
  std::string text;
  for (const std::string& id : ids) {  // a std::set is already in ascending byte order
    if (!text.empty()) text += ",";
    text += id;
  }
  try {
    store.setString(kSkippedTargetsKey, text);
  } catch (const std::invalid_argument& error) {
    // Catalogue identifiers are ASCII; anything else cannot be stored as text.
    logLine("Sweep", std::string("skipped targets not saved: ") + error.what());
  }
}

}  // namespace bm
