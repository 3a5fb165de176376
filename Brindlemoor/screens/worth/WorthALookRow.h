#pragma once

#include <QWidget>

class QBoxLayout;
#include <array>
#include <functional>
#include <vector>

#include "platform/qt/QueuedOnce.h"
#include "worth/qt/WorthALookCards.h"

namespace bm {

class BMGroupHeader;
class WorthALookCard;
class WorthALookModel;

// The Worth a look area of the Sweep page: the group header and the review
// cards side by side (no snapshots card where the system keeps none), their texts stacked when they do not fit, and
// one card above the other when even that would cut them. It only reads
// the model; a card's click asks `open` for its review's sheet.
class WorthALookRow : public QWidget {
  Q_OBJECT

 public:
  WorthALookRow(WorthALookModel& model, bool showsHeader, std::function<void(WorthALookReview)> open,
                QWidget* parent = nullptr);

  enum class Arrangement { inline_, stacked, column };

  void refresh();
  Arrangement arrangement() const { return arrangement_; }
  bool isStacked() const { return arrangement_ == Arrangement::stacked; }
  WorthALookCard* card(WorthALookReview review) const { return cards_[static_cast<size_t>(review)]; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void scheduleRefresh();
  void arrange();
  void place();
  int sharedCardWidth() const;

  WorthALookModel& model_;
  std::function<void(WorthALookReview)> open_;
  BMGroupHeader* header_ = nullptr;
  QBoxLayout* cardsLayout_;
  std::array<WorthALookCard*, 3> cards_{};
  std::vector<WorthALookCard*> shown_;  // in row order
  Arrangement arrangement_ = Arrangement::inline_;
  QueuedOnce refreshLater_{this, [this] { refresh(); }};
  bool refreshing_ = false;
};

}  // namespace bm
