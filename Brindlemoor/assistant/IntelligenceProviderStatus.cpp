#include "assistant/IntelligenceProviderStatus.h"

#include "assistant/AssistantText.h"

namespace bm {

std::string IntelligenceProviderStatus::summary() const {
  switch (phase) {
    case Phase::unknown:
      return "Not checked yet";
    case Phase::checking:
      return "Looking for it\u2026";
    case Phase::notInstalled:
      return std::string("Not found on this computer");
    case Phase::installed:
      break;
  }
  std::string text = "Installed";
  if (version) text += " \u00b7 " + *version;
  if (login.state == IntelligenceLogin::State::signedIn)
    text += login.accountKind ? " \u00b7 signed in with " + *login.accountKind : " \u00b7 signed in";
  if (login.state == IntelligenceLogin::State::signedOut) text += " \u00b7 not signed in";
  return text;
}

IntelligenceProviderStatus IntelligenceProviderStatus::fromProbe(const std::optional<IntelligenceProbe>& probe) {
  if (!probe) return {Phase::notInstalled, std::nullopt, std::nullopt, IntelligenceLogin::unknown()};
  // The path came from a shell's output: shown without controls or bidi marks.
  return {Phase::installed, shownText(probe->executable), probe->version, probe->login};
}

}  // namespace bm
