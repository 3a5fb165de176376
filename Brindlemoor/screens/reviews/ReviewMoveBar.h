#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "kit/BMCheckbox.h"
#include "screens/reviews/ReviewKit.h"
#include "vault/VaultPlanItem.h"

namespace bm {

class BMBackdrop;
class BMButton;
class BMWorkBar;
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
  QWidget* workBox_;
  BMWorkBar* work_;
  BMSelectAllButton* selectAll_;
  BMButton* move_;
  BMButton* done_;
};

// The checked items of a confirmation, name and folder over size, painted
// row by row as they come into view (a long list makes no widgets).
class ReviewConfirmList : public QWidget {
  Q_OBJECT
 public:
  // Folders below `home` are shown with "~".
  explicit ReviewConfirmList(std::string home, QWidget* parent = nullptr);
  void setItems(std::vector<VaultPlanItem> items);
  QSize sizeHint() const override;
  static constexpr int rowHeight = 46;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const std::string home_;
  std::vector<VaultPlanItem> items_;
};

// The move confirmation over a review sheet while its run is confirming:
// the checked items with their sizes and total, what was left out, and
// Cancel (Escape) or Move.
class ReviewConfirmOverlay : public QWidget {
  Q_OBJECT
 public:
  // Folders below `home` are shown with "~".
  ReviewConfirmOverlay(VaultReviewSession& session, std::string home, QWidget* parent);
  void refresh();
  QString titleText() const;
  QString totalText() const;
  std::optional<QString> noteText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  VaultReviewSession& session_;
  BMBackdrop* backdrop_;
  BMText* title_;
  QWidget* listBox_;
  ReviewConfirmList* list_;
  QWidget* scroll_;
  BMText* total_;
  BMText* note_;
  BMButton* move_;
};

}  // namespace bm
