#pragma once

#include <exception>
#include <string>
#include <vector>

namespace bm {

// The one failure of every assistant call; what() is the sentence the user
// sees (screens never word an assistant failure themselves).
class IntelligenceError : public std::exception {
 public:
  enum class Kind {
    providerFailed,     // payload: a whole sentence, shown unchanged
    notInstalled,       // payload: the provider's display name
    timedOut,           // payload: the display name
    invalidResponse,    // payload: the display name
    unverifiedFigures,  // payload: the figures that match nothing measured
    notConnected,
    protectedLocation,
    cancelled,
  };

  static IntelligenceError providerFailed(std::string message);
  static IntelligenceError notInstalled(std::string displayName);
  static IntelligenceError timedOut(std::string displayName);
  static IntelligenceError invalidResponse(std::string displayName);
  static IntelligenceError unverifiedFigures(std::vector<std::string> figures);
  static IntelligenceError notConnected();
  static IntelligenceError protectedLocation();
  static IntelligenceError cancelled();

  Kind kind() const { return kind_; }
  // The message or display name of the cases that carry one.
  const std::string& text() const { return text_; }
  const std::vector<std::string>& figures() const { return figures_; }
  const std::string& description() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  bool operator==(const IntelligenceError& other) const {
    return kind_ == other.kind_ && text_ == other.text_ && figures_ == other.figures_;
  }

 private:
  IntelligenceError(Kind kind, std::string text, std::vector<std::string> figures = {});
  Kind kind_;
  std::string text_;
  std::vector<std::string> figures_;
  std::string description_;
};

// The sentence for any failure that reaches a caller: an IntelligenceError's
// own, another error's message, else a generic sentence (never empty unless
// a provider's own message is).
std::string describeIntelligenceError(const std::exception& error);
std::string describeIntelligenceError(const std::exception_ptr& error);

}  // namespace bm
