#pragma once

#include <vector>

#include "reviews/DuplicateModel.h"
#include "screens/reviews/ReviewKit.h"

namespace bm {

class DuplicatesReviewModel;
class DuplicateCopyRow;

// One group of exact copies: its name, copies, size and extra space, a
// select-all of its extra copies, and one row per copy.
class DuplicateGroupCard : public ReviewSection {
  Q_OBJECT
 public:
  DuplicateGroupCard(DuplicatesReviewModel& model, DuplicateGroup group, QWidget* parent = nullptr);
  void refresh();
  static QString trailingText(const DuplicateGroup& group);
  // Why a group where no copy may go frees nothing; empty otherwise.
  static QString whyNothingCanGo(const DuplicateGroup& group);

 private:
  DuplicatesReviewModel& model_;
  DuplicateGroup group_;
  std::vector<DuplicateCopyRow*> rows_;
  // What the card last showed: a tick changes nothing elsewhere.
  std::vector<bool> shownTicks_;
  bool shownBrowsing_ = false;
  bool shown_ = false;
};

// One copy: its tick box (or the shared mark), path, the suggested-keep
// pill, its note, when it was added and Show in Files.
class DuplicateCopyRow : public ReviewRowFrame {
  Q_OBJECT
 public:
  DuplicateCopyRow(DuplicatesReviewModel& model, const DuplicateGroup& group, DuplicateFile file,
                   QWidget* parent = nullptr);
  void refresh();
  // The note under the path, for the current ticks; empty for none.
  static QString noteText(const DuplicatesReviewModel& model, const DuplicateGroup& group, const DuplicateFile& file);

 private:
  DuplicatesReviewModel& model_;
  const DuplicateGroup& group_;
  DuplicateFile file_;
  ReviewSelector* selector_ = nullptr;
  BMText* note_ = nullptr;
};

}  // namespace bm
