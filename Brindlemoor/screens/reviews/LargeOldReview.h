#pragma once

#include <vector>

#include "reviews/LargeOldModel.h"
#include "screens/reviews/ReviewKit.h"
#include "screens/reviews/ReviewSheet.h"

namespace bm {

class LargeOldReviewModel;
class LargeOldRow;
class ReviewMoveBar;

// The sheet of large files nobody opened for a year: the total, the notes on
// how dates are known, one section per kind with a row per item, and the
// move bar. It holds no state: it reads and drives the model.
class LargeOldReview : public ReviewSheet {
  Q_OBJECT
 public:
  // Folders below the model's home folder are shown with "~".
  explicit LargeOldReview(LargeOldReviewModel& model, std::function<void()> onClose = nullptr,
                          QWidget* parent = nullptr);

  QString headlineText() const;
  // Symbol and text of each note, in order.
  std::vector<std::pair<QString, QString>> notes() const;
  static QString evidenceText(const LastUseEvidence& evidence);
  // Where the review looked, under the empty card.
  static QString scopeText();

 protected:
  void buildContent(QWidget* column) override;
  QWidget* buildBar() override;
  QWidget* buildOverlay() override;
  bool closesOnEscape() const override;
  void refreshTicks() override;
  void disappeared() override;

 private:
  struct Section {
    ReviewSection* section;
    std::vector<LargeOldItem> items;
  };
  void refreshSection(Section& section);

  LargeOldReviewModel& model_;
  const std::string home_;
  std::vector<Section> sections_;
  std::vector<LargeOldRow*> rows_;
  ReviewMoveBar* bar_ = nullptr;
};

// One large old item: tick box, kind tile, name and folder (and why the
// vault refused it), when it was last used, its size and Show in Files.
class LargeOldRow : public ReviewRowFrame {
  Q_OBJECT
 public:
  LargeOldRow(LargeOldReviewModel& model, LargeOldItem item, const std::string& home, QWidget* parent = nullptr);
  void refresh();
  static const char* kindSymbol(const LargeOldItem& item);

 private:
  LargeOldReviewModel& model_;
  LargeOldItem item_;
  ReviewSelector* selector_;
};

}  // namespace bm
