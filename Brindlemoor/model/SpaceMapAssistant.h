#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "assistant/AnswerDecoding.h"
#include "assistant/IntelligenceFacts.h"
#include "vault/VaultPlanItem.h"

namespace bm {

// What the space map asks of the optional assistant: its name, one-sentence
// explanations, and the folder reviews with their ticked suggestions. This
// base is the null assistant (none chosen, no reviews): with it the map's
// review box, "Why is this here?" box, suggestion hatch and legend row do not
// show. Main thread only.
class SpaceMapAssistant : public QObject {
  Q_OBJECT

 public:
  // One verified suggestion of a finished folder review.
  struct Suggestion {
    std::string title;
    std::vector<std::string> paths;
    uint64_t bytes = 0;
    bool operator==(const Suggestion&) const = default;
  };
  // One line of the Trash confirmation for ticked suggestions.
  struct ConfirmLine {
    std::string name;
    uint64_t bytes = 0;
    bool operator==(const ConfirmLine&) const = default;
  };
  // The explanation, or the failure's user-facing text.
  using ExplainOutcome = std::variant<Explanation, std::string>;

  using QObject::QObject;

  // The chosen assistant's name ("Claude Code", "Codex"); nothing while the
  // assistant is off.
  virtual std::optional<std::string> assistantName() const { return std::nullopt; }
  // Asks for one sentence about an item; `done` runs once, on the main
  // thread, unless the request was stopped.
  virtual void explain(const ExplainRequest& request, std::stop_token stop, std::function<void(ExplainOutcome)> done);

  // The folder review: whether the folder was ever sent (running, done or
  // failed), whether its review finished, and its ticked suggestions.
  virtual bool hasReviewState(const std::string&) const { return false; }
  virtual bool hasFinishedReview(const std::string&) const { return false; }
  virtual std::vector<Suggestion> selectedSuggestions(const std::string&) const { return {}; }
  // Paths of every suggestion the vault does not block; whether any
  // suggestion exists at all (refused ones included).
  virtual std::unordered_set<std::string> suggestedPaths() const { return {}; }
  virtual bool hasSuggestions() const { return false; }
  // Brings up the sheet of the facts sent for the folder's review.
  virtual void showSentFacts(const std::string&) {}
  // The confirmation's lines when the planned items are exactly the ticked
  // suggestions' paths; nothing otherwise.
  virtual std::optional<std::vector<ConfirmLine>> confirmLines(const std::vector<VaultPlanItem>&) const {
    return std::nullopt;
  }
  virtual std::string confirmationNote() const { return {}; }

 signals:
  // Anything above changed (the choice of assistant, a review, the ticks).
  void changed();
};

}  // namespace bm
