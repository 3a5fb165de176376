#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/BMSection.h"
#include "jobs/qt/WorkCenter.h"
#include "model/PageNotice.h"

class QVBoxLayout;

namespace bm {

class AIReviewModel;
class BMButton;
class BMText;
class BMWorkStatus;
class IntelligenceCenter;
class ScanModel;

// What the suggestions block shows of a move of ticked suggestions.
struct AISuggestionsMoveStatus {
  enum class Kind { none, job, checking, moving, result, browsing };
  Kind kind = Kind::none;
  std::optional<WorkCenter::Job> job;  // job
  int64_t count = 0;                   // result
  uint64_t bytes = 0;                  // result
  bool canPutBack = false;             // result
  bool isPuttingBack = false;          // result
  std::optional<PageNotice> notice;    // browsing
  bool operator==(const AISuggestionsMoveStatus&) const = default;

  // Read from the models: only the reclaim the move began with counts.
  static AISuggestionsMoveStatus of(const ScanModel& scan, const AIReviewModel& reviews, const WorkCenter& work);
};

// Starts the move of the ticked suggestions through the scan model's
// vault-checked reclaim and marks it as the review model's move; false when
// nothing is ticked or the scan model is busy with another reclaim.
bool startSuggestionsMove(AIReviewModel& reviews, ScanModel& scan, const std::string& workLabel,
                          std::optional<BMSection> origin);

// Everything the reviews of big folders suggested, in one block: who
// suggested it, tick-all, the checking, moving, result and Put Back of a move
// of the ticked suggestions, and one card per reviewed folder. It starts no
// move itself (startSuggestionsMove does, from its host) and keeps no state:
// it follows the models it reads.
class AISuggestionsBlock : public QWidget {
  Q_OBJECT

 public:
  AISuggestionsBlock(ScanModel& scan, std::function<void(BMSection)> onOpen, AIReviewModel& reviews,
                     IntelligenceCenter& center, WorkCenter& work, QWidget* parent = nullptr);

  const AISuggestionsMoveStatus& shownStatus() const { return shown_; }
  QString title() const;
  BMButton* reviewedButton() const { return reviewed_; }
  // Absent while nothing can move.
  BMButton* tickAllButton() const { return tickAll_; }
  // The status row's buttons, when shown.
  BMButton* putBackButton() const { return putBack_; }
  BMButton* doneButton() const { return done_; }
  // The status row's text ("Moving to the Trash…", "3 items · …", …).
  QString statusText() const;
  int cardCount() const;

 private:
  void refreshHeader();
  void refreshStatus();
  void rebuildStatus(const AISuggestionsMoveStatus& status);
  void rebuildCards();

  ScanModel& scan_;
  std::function<void(BMSection)> onOpen_;
  AIReviewModel& reviews_;
  IntelligenceCenter& center_;
  WorkCenter& work_;
  BMText* title_;
  BMButton* reviewed_;
  BMButton* tickAll_;
  QVBoxLayout* status_;
  QVBoxLayout* cards_;
  BMWorkStatus* jobView_ = nullptr;
  BMText* statusText_ = nullptr;
  BMButton* putBack_ = nullptr;
  BMButton* done_ = nullptr;
  AISuggestionsMoveStatus shown_;
};

}  // namespace bm
