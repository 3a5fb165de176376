#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "kit/BMCheckbox.h"
#include "screens/reviews/ReviewKit.h"

namespace bm {

class BMButton;
class VaultReviewSession;

// The bottom bar of a review sheet over its move run: what is ticked, the
// move as it goes and as it ended, the select-all control and the move (or
// Done) button. refresh() re-reads everything.
class ReviewMoveBar : public ReviewBarFrame {
  Q_OBJECT
 public:
  struct Inputs {
    std::function<uint64_t()> selectedBytes;
    std::function<std::optional<BMTicked>()> selectAll;  // none: no control
    std::function<void(bool)> onSelectAll;
    std::function<void()> onMove;
    std::function<void()> onDone;
  };

  ReviewMoveBar(VaultReviewSession& session, Inputs inputs, QWidget* parent = nullptr);
  void refresh();

  QString statusText() const;
  QString noteText() const;
  QString moveTitle() const;

 private:
  VaultReviewSession& session_;
  Inputs inputs_;
  BMText* status_;
  BMText* note_;
  BMSelectAllButton* selectAll_;
  BMButton* move_;
  BMButton* done_;
};

// The move confirmation over a review sheet while its run is confirming.
class ReviewConfirmOverlay : public QWidget {
  Q_OBJECT
 public:
  ReviewConfirmOverlay(VaultReviewSession& session, QWidget* parent);
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  VaultReviewSession& session_;
  BMText* title_;
  BMText* leftOut_;
  BMButton* move_;
};

}  // namespace bm
