/*
 * Asks for permission and passes one answer to the completions queued in waiting(), whichever
 * comes first: the callback's or the time limit's refusal. Each request has its own number, so
 * late answers to it are dropped. Completions have to be queued before requestPermission, as the
 * answer may come at once.
 */
#include "companion/qt/CompanionNotifier.h"

#include <QPointer>

namespace bm {

CompanionNotifier::CompanionNotifier(Ask ask, std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent), ask_(std::move(ask)), limit_(limit) {}

CompanionNotifier::CompanionNotifier(std::function<bool()> available, std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent),
      ask_([available](std::function<void(bool)> answer) { answer(available()); }),
      available_(std::move(available)),
      limit_(limit) {}

void CompanionNotifier::requestPermission(std::function<void()> asking) {
  const uint64_t request = ++request_;
  pending_ = true;
  QPointer<CompanionNotifier> self(this);
  QTimer::singleShot(limit_, this, [this, request] { answer(request, false); });
  ask_([self, request](bool granted) {
    if (self) self->answer(request, granted);
  });
  // An ask that answered at once has already cleared pending_, so `asking` is skipped.
  if (pending_ && request_ == request && asking) asking();
}

void CompanionNotifier::answer(uint64_t request, bool granted) {
  if (request != request_ || !pending_) return;
  pending_ = false;
  // The list is emptied before the calls, so a completion may queue another without disturbing
  // this loop.
  std::vector<Completion> completions = std::move(waiting_);
  waiting_.clear();
  for (Completion& completion : completions) completion(granted);
}

}  // namespace bm
