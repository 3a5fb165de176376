/*
 * Holds the typed question and moves its phase from asking to answered or failed, by way of one
 * job that follows the center's call. Asking and cancelling both announce a generation, which
 * tells a current reply from an outdated one.
 */
#include "assistant/qt/AskModel.h"

#include "assistant/AskBuilders.h"
#include "assistant/AssistantText.h"
#include "assistant/qt/IntelligenceCenter.h"

namespace bm {

AskModel::AskModel(IntelligenceCenter& center, QObject* parent) : QObject(parent), center_(&center) {}

AskModel::~AskModel() = default;

void AskModel::setQuery(std::string query) {
  if (query_ == query) return;
  query_ = std::move(query);
  emit queryChanged();
}

void AskModel::setPhase(AskPhase phase) {
  if (phase_ == phase) return;
  phase_ = std::move(phase);
  emit phaseChanged();
}

void AskModel::ask(const IntelligenceFacts::Ask& facts) {
  // A copy, so that the phases name the question as it was asked even if the field is edited
  // meanwhile.
  const std::string question(trimmedOfWhitespace(query_));
  if (question.empty()) return;
  using Answer = IntelligenceResult<AskAnswer>;
  job_.follow<Answer>(
      [this, question, &facts](const BMJob::Context& run, std::function<void(Answer)> finish) {
        emit generationChanged();
        setPhase(AskPhase::asking(question));
        center_->ask(question, facts, run.stop(), std::move(finish));
      },
      [this, question](BMJob::Result<Answer> answered) {
        // A stopped job carries no answer to read, so the phase is left alone.
        if (answered.stopped) return;
        Answer& result = *answered.value;
        if (result.ok())
          setPhase(AskPhase::answered(std::move(*result.value), question));
        else
          setPhase(AskPhase::failed(result.error->description(), question, guessAskTopic(question)));
      });
}

void AskModel::cancel() {
  job_.abandon();
  emit generationChanged();
  if (phase_.kind == AskPhase::Kind::asking) setPhase(AskPhase::idle());
}

}  // namespace bm
