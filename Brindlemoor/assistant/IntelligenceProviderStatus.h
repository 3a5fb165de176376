#pragma once

#include <map>
#include <optional>
#include <string>

#include "assistant/IntelligenceProvider.h"
#include "assistant/ProviderProbe.h"

namespace bm {

// What the settings show of one assistant.
struct IntelligenceProviderStatus {
  enum class Phase { unknown, checking, notInstalled, installed };

  Phase phase = Phase::unknown;
  std::optional<std::string> executable;  // the program's path, as shown
  std::optional<std::string> version;
  IntelligenceLogin login;

  bool operator==(const IntelligenceProviderStatus&) const = default;

  // From a probe (installed with what it found) or its absence.
  static IntelligenceProviderStatus fromProbe(const std::optional<IntelligenceProbe>& probe);
};

using IntelligenceStatuses = std::map<IntelligenceProvider, IntelligenceProviderStatus>;

// The connection test as the settings show it.
struct IntelligenceTestState {
  enum class Phase { idle, testing, passed, failed };

  Phase phase = Phase::idle;
  double seconds = 0;   // passed: how long the answer took
  std::string message;  // failed: the sentence for the user

  static IntelligenceTestState idle() { return {}; }
  static IntelligenceTestState testing() { return {Phase::testing, 0, {}}; }
  static IntelligenceTestState passed(double seconds) { return {Phase::passed, seconds, {}}; }
  static IntelligenceTestState failed(std::string message) { return {Phase::failed, 0, std::move(message)}; }
  bool operator==(const IntelligenceTestState&) const = default;
};

}  // namespace bm
