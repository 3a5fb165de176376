#include "screens/worth/WorthALookRow.h"

#include <QBoxLayout>
#include <algorithm>

#include "kit/BMGroupHeader.h"
#include "screens/worth/WorthALookCard.h"
#include "worth/qt/WorthALookModel.h"
#include "worth/qt/WorthWords.h"

namespace bm {
namespace {

constexpr int kCardSpacing = 12;

}  // namespace

WorthALookRow::WorthALookRow(WorthALookModel& model, bool showsHeader, std::function<void(WorthALookReview)> open,
                             QWidget* parent)
    : QWidget(parent), model_(model), open_(std::move(open)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  if (showsHeader) {
    header_ = new BMGroupHeader(WorthWords::tr("Worth a look"), WorthWords::tr("Only you can decide"), this);
    column->addWidget(header_, 0, Qt::AlignLeft);
  }
  cardsLayout_ = new QBoxLayout(QBoxLayout::LeftToRight);
  cardsLayout_->setSpacing(kCardSpacing);
  for (size_t i = 0; i < cards_.size(); ++i) {
    const auto review = static_cast<WorthALookReview>(i);
    cards_[i] = new WorthALookCard(
        [this, review] {
          if (open_) open_(review);
        },
        this);
    // The row's width comes from the page: a card's own width never widens
    // it, so the arrangement chosen for a width cannot change that width.
    cards_[i]->setSizePolicy(QSizePolicy::Ignored, cards_[i]->sizePolicy().verticalPolicy());
    cardsLayout_->addWidget(cards_[i], 1);
  }
  column->addLayout(cardsLayout_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&model_, &WorthALookModel::changed, this, &WorthALookRow::scheduleRefresh);
  refresh();
}

void WorthALookRow::scheduleRefresh() {
  // Many changes of one event-loop turn make one rebuild.
  refreshLater_.request();
}

void WorthALookRow::refresh() {
  // Fixing the cards' heights resizes the row again: that resize is this
  // refresh's own and needs none of its own.
  if (refreshing_) return;
  refreshing_ = true;
  arrange();
  refreshing_ = false;
}

void WorthALookRow::arrange() {
  // A review without a card (snapshots where the system keeps none) leaves
  // no gap: the shown cards share the row.
  shown_.clear();
  std::vector<WorthALookCardState> states;
  for (const WorthALookCardState& state : worthALookCards(model_)) {
    shown_.push_back(cards_[static_cast<size_t>(state.review)]);
    states.push_back(state);
  }
  for (WorthALookCard* card : cards_) card->setVisible(std::find(shown_.begin(), shown_.end(), card) != shown_.end());
  // The stacked layout is tried only when the inline cards do not fit: the
  // cards share the row equally, so each must fit its share.
  bool inlineFits = true;
  for (size_t i = 0; i < shown_.size(); ++i) {
    shown_[i]->setState(states[i], WorthALookCard::Layout::inline_);
    if (shown_[i]->sizeHint().width() > sharedCardWidth()) inlineFits = false;
  }
  arrangement_ = Arrangement::inline_;
  if (width() > 0 && !inlineFits) {
    arrangement_ = Arrangement::stacked;
    for (size_t i = 0; i < shown_.size(); ++i) {
      shown_[i]->setState(states[i], WorthALookCard::Layout::stacked);
      if (shown_[i]->stackedFitWidth() > sharedCardWidth()) arrangement_ = Arrangement::column;
    }
    // A card per line has the whole width for its texts side by side.
    if (arrangement_ == Arrangement::column)
      for (size_t i = 0; i < shown_.size(); ++i) shown_[i]->setState(states[i], WorthALookCard::Layout::inline_);
  }
  cardsLayout_->setDirection(arrangement_ == Arrangement::column ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  place();
}

int WorthALookRow::sharedCardWidth() const {
  const int count = std::max<int>(1, static_cast<int>(shown_.size()));
  return std::max(0, (width() - kCardSpacing * (count - 1)) / count);
}

void WorthALookRow::place() {
  // Cards of one row are as tall as the tallest; stacked texts wrap within
  // a card's share of the width.
  const bool stacked = arrangement_ == Arrangement::stacked;
  const int cardWidth = sharedCardWidth();
  int height = 0;
  for (WorthALookCard* card : shown_)
    height = std::max(
        height, stacked && card->hasHeightForWidth() ? card->heightForWidth(cardWidth) : card->sizeHint().height());
  for (WorthALookCard* card : shown_) card->setFixedHeight(height);
  updateGeometry();
}

void WorthALookRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (refreshing_) return;
  if (arrangement_ != Arrangement::inline_) {
    refresh();
    return;
  }
  for (WorthALookCard* card : shown_)
    if (card->sizeHint().width() > sharedCardWidth()) return refresh();
}

}  // namespace bm
