#include "assistant/qt/AskModel.h"

#include <QPointer>

#include "assistant/AskBuilders.h"
#include "assistant/AssistantText.h"
#include "assistant/qt/IntelligenceCenter.h"

namespace bm {

AskModel::AskModel(IntelligenceCenter& center, QObject* parent) : QObject(parent), center_(&center) {}

AskModel::~AskModel() {
  if (task_) task_->request_stop();
}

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

void AskModel::nextGeneration() {
  ++generation_;
  emit generationChanged();
}

void AskModel::ask(const IntelligenceFacts::Ask& facts) {
  const std::string question(trimmedOfWhitespace(query_));
  if (question.empty()) return;
  if (task_) task_->request_stop();
  nextGeneration();
  const int64_t generation = generation_;
  setPhase(AskPhase::asking(question));
  task_.emplace();
  const std::stop_token stop = task_->get_token();
  center_->ask(question, facts, stop,
               [self = QPointer<AskModel>(this), generation, stop, question](IntelligenceResult<AskAnswer> result) {
                 if (!self || self->generation_ != generation || stop.stop_requested()) return;
                 if (result.ok())
                   self->setPhase(AskPhase::answered(std::move(*result.value), question));
                 else
                   self->setPhase(AskPhase::failed(result.error->description(), question, guessAskTopic(question)));
               });
}

void AskModel::cancel() {
  if (task_) task_->request_stop();
  nextGeneration();
  if (phase_.kind == AskPhase::Kind::asking) setPhase(AskPhase::idle());
}

}  // namespace bm
