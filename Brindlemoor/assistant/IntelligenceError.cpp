#include "assistant/IntelligenceError.h"

namespace bm {
namespace {

std::string describe(IntelligenceError::Kind kind, const std::string& text) {
  using Kind = IntelligenceError::Kind;
  switch (kind) {
    case Kind::providerFailed:
      return text;
    case Kind::notInstalled:
      return text + " isn't installed on this computer.";
    case Kind::timedOut:
      return text + " didn't answer in time. Nothing was changed.";
    case Kind::invalidResponse:
      return text + " answered in a way Brindlemoor couldn't read.";
    case Kind::unverifiedFigures:
      return "The answer used a number Brindlemoor didn't measure, so it isn't shown.";
    case Kind::notConnected:
      return "No AI assistant is connected.";
    case Kind::protectedLocation:
      return "This is in a protected place, so Brindlemoor doesn't send anything about it.";
    case Kind::cancelled:
      return "Cancelled.";
  }
  return {};
}

constexpr const char* kGenericFailure = "The operation couldn't be completed.";

}  // namespace

IntelligenceError::IntelligenceError(Kind kind, std::string text, std::vector<std::string> figures)
    : kind_(kind), text_(std::move(text)), figures_(std::move(figures)), description_(describe(kind_, text_)) {}

IntelligenceError IntelligenceError::providerFailed(std::string message) {
  return IntelligenceError(Kind::providerFailed, std::move(message));
}
IntelligenceError IntelligenceError::notInstalled(std::string displayName) {
  return IntelligenceError(Kind::notInstalled, std::move(displayName));
}
IntelligenceError IntelligenceError::timedOut(std::string displayName) {
  return IntelligenceError(Kind::timedOut, std::move(displayName));
}
IntelligenceError IntelligenceError::invalidResponse(std::string displayName) {
  return IntelligenceError(Kind::invalidResponse, std::move(displayName));
}
IntelligenceError IntelligenceError::unverifiedFigures(std::vector<std::string> figures) {
  return IntelligenceError(Kind::unverifiedFigures, {}, std::move(figures));
}
IntelligenceError IntelligenceError::notConnected() {
  return IntelligenceError(Kind::notConnected, {});
}
IntelligenceError IntelligenceError::protectedLocation() {
  return IntelligenceError(Kind::protectedLocation, {});
}
IntelligenceError IntelligenceError::cancelled() {
  return IntelligenceError(Kind::cancelled, {});
}

std::string describeIntelligenceError(const std::exception& error) {
  if (const auto* own = dynamic_cast<const IntelligenceError*>(&error)) return own->description();
  std::string text = error.what();
  return text.empty() ? kGenericFailure : text;
}

std::string describeIntelligenceError(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return describeIntelligenceError(e);
  } catch (...) {
  }
  return kGenericFailure;
}

}  // namespace bm
