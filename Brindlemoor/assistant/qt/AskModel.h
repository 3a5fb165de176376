#pragma once

#include <QObject>
#include <cstdint>
#include <optional>
#include <string>

#include "assistant/AnswerDecoding.h"
#include "assistant/IntelligenceFacts.h"
#include "jobs/qt/BMJob.h"

namespace bm {

class IntelligenceCenter;

// Where the Ask palette's current question stands.
struct AskPhase {
  enum class Kind { idle, asking, answered, failed };
  Kind kind = Kind::idle;
  std::string question;              // trimmed; asking, answered and failed
  std::optional<AskAnswer> answer;   // answered
  std::string failure;               // failed: the sentence the user sees
  std::optional<AskTopic> measured;  // failed: the topic guessed from the question

  static AskPhase idle() { return {}; }
  static AskPhase asking(std::string question) { return {Kind::asking, std::move(question), {}, {}, {}}; }
  static AskPhase answered(AskAnswer answer, std::string question) {
    return {Kind::answered, std::move(question), std::move(answer), {}, {}};
  }
  static AskPhase failed(std::string failure, std::string question, std::optional<AskTopic> measured) {
    return {Kind::failed, std::move(question), std::nullopt, std::move(failure), measured};
  }
  bool operator==(const AskPhase&) const = default;
};

// The Ask palette's state: the question field, the phase of the question
// and the one call in flight. A newer question, or cancel(), makes the reply
// of an older one count for nothing (the generation).
//
// Lives on the main thread; properties notify only when they change.
class AskModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::string query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(bm::AskPhase phase READ phase NOTIFY phaseChanged)
  Q_PROPERTY(int64_t generation READ generation NOTIFY generationChanged)

 public:
  explicit AskModel(IntelligenceCenter& center, QObject* parent = nullptr);
  // Stops the call in flight.
  ~AskModel() override;

  const std::string& query() const { return query_; }
  void setQuery(std::string query);
  const AskPhase& phase() const { return phase_; }
  int64_t generation() const { return static_cast<int64_t>(job_.generation()); }

  // Asks the trimmed query with the facts; a blank query does nothing. The
  // query itself is left as typed.
  void ask(const IntelligenceFacts::Ask& facts);
  // Gives up the call in flight: asking falls back to idle, an answer or a
  // failure stays.
  void cancel();

  // Still renderings: shows a phase without asking anyone.
  void showForPreview(AskPhase phase) { setPhase(std::move(phase)); }

 signals:
  void queryChanged();
  void phaseChanged();
  void generationChanged();

 private:
  void setPhase(AskPhase phase);

  IntelligenceCenter* center_;
  std::string query_;
  AskPhase phase_;
  // The call in flight; its generation is the model's.
  BMJob job_{this};
};

}  // namespace bm
