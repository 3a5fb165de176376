#include "assistant/IntelligenceProviderStatus.h"

#include "assistant/AssistantText.h"

namespace bm {

IntelligenceProviderStatus IntelligenceProviderStatus::fromProbe(const std::optional<IntelligenceProbe>& probe) {
  if (!probe) return {Phase::notInstalled, std::nullopt, std::nullopt, IntelligenceLogin::unknown()};
  // The path came from a shell's output: shown without controls or bidi marks.
  return {Phase::installed, shownText(probe->executable), probe->version, probe->login};
}

}  // namespace bm
