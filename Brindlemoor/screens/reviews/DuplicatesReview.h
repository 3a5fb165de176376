#pragma once

#include <vector>

#include "screens/reviews/ReviewSheet.h"

namespace bm {

class DuplicatesReviewModel;
class DuplicateGroupCard;
class ReviewMoveBar;

// The sheet of an exact-duplicates review: the headline of what extra
// copies take, where it looked, its notes, one card per group of copies and
// the move bar. It holds no state: it reads and drives the model.
class DuplicatesReview : public ReviewSheet {
  Q_OBJECT
 public:
  explicit DuplicatesReview(DuplicatesReviewModel& model, std::function<void()> onClose = nullptr,
                            QWidget* parent = nullptr);

  QString headlineText() const;
  QString scopeText() const;
  std::vector<QString> resultNotes() const;
  QString progressText() const;

 protected:
  void buildContent(QWidget* column) override;
  QWidget* buildBar() override;
  QWidget* buildOverlay() override;
  bool closesOnEscape() const override;
  void refreshTicks() override;
  void disappeared() override;

 private:
  // Adds the next cards of the report; the rest follow on later turns of
  // the event loop, so a long report shows its first cards at once.
  void addCards(QWidget* column, size_t from, uint64_t build);

  DuplicatesReviewModel& model_;
  std::vector<DuplicateGroupCard*> cards_;
  uint64_t build_ = 0;
  ReviewMoveBar* bar_ = nullptr;
};

}  // namespace bm
