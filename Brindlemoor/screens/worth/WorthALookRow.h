#pragma once

#include <QWidget>

class QBoxLayout;
#include <array>
#include <functional>

#include "worth/qt/WorthALookCards.h"

namespace bm {

class BMGroupHeader;
class WorthALookCard;
class WorthALookModel;

// The Worth a look area of the Sweep page: the group header and the three
// review cards side by side, or stacked when they do not fit. It only reads
// the model; a card's click asks `open` for its review's sheet.
class WorthALookRow : public QWidget {
  Q_OBJECT

 public:
  WorthALookRow(WorthALookModel& model, bool showsHeader, std::function<void(WorthALookReview)> open,
                QWidget* parent = nullptr);

  void refresh();
  bool isStacked() const { return stacked_; }
  WorthALookCard* card(WorthALookReview review) const { return cards_[static_cast<size_t>(review)]; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void scheduleRefresh();
  void place();

  WorthALookModel& model_;
  std::function<void(WorthALookReview)> open_;
  BMGroupHeader* header_ = nullptr;
  QBoxLayout* cardsLayout_;
  std::array<WorthALookCard*, 3> cards_{};
  bool stacked_ = false;
  bool scheduled_ = false;
};

}  // namespace bm
