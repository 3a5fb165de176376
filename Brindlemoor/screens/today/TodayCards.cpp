/*
 * Builds the small summary cards and lays them out in one or two rows. TodayCardsRow makes its own
 * cards once, hidden, and keeps them for its whole life; setFacts refreshes their texts and asks
 * TodayRules::cardList for the order. place turns that list into widgets and arrange puts them
 * into the grid. A resize runs arrange again only when the number of columns changes, so the
 * choice of cards and their layout stay separate steps.
 */
#include "screens/today/TodayCards.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "kit/BMCardTitle.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/GrowthCardShell.h"
#include "screens/growth/LeftoversCard.h"
#include "screens/reviews/ReviewKit.h"
#include "screens/today/TodayParts.h"
#include "sweep/SweepTotals.h"
#include "sweep/qt/SweepTileWords.h"

namespace bm {

namespace {

using PressableShell = TodayPressable<GrowthCardShell>;

}  // namespace

TodayStatCard::TodayStatCard(std::function<void()> onActivate, QWidget* parent) : QWidget(parent) {
  auto* shell = new PressableShell(this);
  shell->setOnActivate(std::move(onActivate));
  // The header knows the shell only as a QWidget, because its real type is local to this file;
  // activate casts it back.
  shell_ = shell;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(shell);
  // A card title is one line; a long one ("2 removed apps left files
  // behind") shrinks a little rather than losing its end in a quarter of the row.
  title_ = new BMCardTitle({});
  title_->setMinimumScaleFactor(0.75);
  value_ = GrowthCardShell::headline();
  value_->setMaxLines(1);
  value_->setMinimumScaleFactor(0.8);
  footer_ = GrowthCardShell::detail();
  footer_->setMaxLines(3);
  footer_->setMonospacedDigits(false);
  shell->addRow(title_);
  shell->addRow(value_);
  shell->addRow(footer_);
}

// Title and value together become the accessible name and the footer the description, so the card
// is read out as the one button it is.
void TodayStatCard::set(const QString& title, std::optional<BMAdaptiveColor> dot, const QString& value,
                        const QString& footer) {
  title_->setText(title);
  title_->setDot(std::move(dot));
  value_->setText(value);
  footer_->setText(footer);
  shell_->setAccessibleName(title + ", " + value);
  shell_->setAccessibleDescription(footer);
}

QString TodayStatCard::title() const {
  return title_->text();
}

QString TodayStatCard::value() const {
  return value_->text();
}

QString TodayStatCard::footer() const {
  return footer_->text();
}

void TodayStatCard::activate() {
  // The cast holds because the constructor puts nothing but a PressableShell into shell_.
  static_cast<PressableShell*>(shell_)->activate();
}

TodayCardsRow::TodayCardsRow(std::vector<QWidget*> extraCards, LeftoverAppsSource* departed,
                             std::function<void(BMSection)> onOpen, QWidget* parent)
    : QWidget(parent), extras_(std::move(extraCards)) {
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(12);
  // Reparenting makes the row the owner of the cards it was given.
  for (QWidget* card : extras_) card->setParent(this);
  if (departed)
    departed_ = new LeftoversCard(
        *departed, [onOpen] { onOpen(BMSection::apps); }, this);
  leftovers_ = new TodayStatCard([onOpen] { onOpen(BMSection::apps); }, this);
  recent_ = new TodayStatCard([onOpen] { onOpen(BMSection::activity); }, this);
  // Child widgets would otherwise appear along with the row; arrange shows the ones that were
  // chosen.
  for (QWidget* card : extras_) card->hide();
  if (departed_) departed_->hide();
  leftovers_->hide();
  recent_->hide();
}

void TodayCardsRow::setFacts(const TodayFacts& facts) {
  const SweepTile* tile = SweepTotals::tileForKind(facts.tiles, SweepTile::Kind::leftovers);
  // When the card is not due its old texts stay, which does no harm as the same test keeps it out
  // of the list below.
  if (tile && TodayRules::hasLeftoversCard(facts)) {
    QString how = SweepTileWords::leftoversMatchText(tile->leftoversMatch());
    how[0] = how[0].toUpper();
    leftovers_->set(TodayRules::leftoversCardTitle(tile->distinctAppCount()), BMPalette::assistant(),
                    byteText(tile->bytes), tr("%1. Review \u2192").arg(how));
  }
  recent_->set(tr("Moved to the Trash, last 30 days"), std::nullopt, byteText(facts.recentMovedBytes),
               TodayRules::recentMovesFooter(facts.recentMovedBytes, facts.recentInTrashBytes, facts.recentMoves));
  // departed_ is null without a source; testing it here keeps place from ever being handed a
  // departed-app slot with no card behind it.
  place(TodayRules::cardList(extras_.size(), departed_ && facts.hasDepartedApp, TodayRules::hasLeftoversCard(facts)));
}

void TodayCardsRow::place(const std::vector<TodayCardEntry>& entries) {
  // An unchanged list leaves the layout alone. The flag lets the first call through even if its
  // list is empty like placed_.
  if (placedOnce_ && entries == placed_) return;
  placedOnce_ = true;
  placed_ = entries;
  for (QWidget* card : shown_) card->hide();
  shown_.clear();
  // Four cards at most, so the end of the list gives way: three extra cards and a departed app
  // make five entries, and the recent moves are left out.
  for (size_t i = 0; i < entries.size() && i < 4; ++i) {
    QWidget* card = nullptr;
    switch (entries[i].slot) {
      case TodayCardSlot::extra:
        // In range, because cardList was given extras_.size() as its count.
        card = extras_[entries[i].extraIndex];
        break;
      case TodayCardSlot::departedApp:
        card = departed_;
        break;
      case TodayCardSlot::leftovers:
        card = leftovers_;
        break;
      case TodayCardSlot::recentMoves:
        card = recent_;
        break;
    }
    // Ignoring the cards' own preferred widths lets the equal column stretches give equal shares.
    card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    shown_.push_back(card);
  }
  arrange();
}

int TodayCardsRow::columnsFor(int width) {
  // Four cards need 4 * 200 + 3 * 12 = 836 points: 836 gives four columns, 835 two. A width of 0
  // or less, as before the first layout, counts as four.
  return width <= 0 || 4 * kNarrowestCard + 3 * 12 <= width ? 4 : 2;
}

// Empties the grid and fills it again from shown_. Only the layout items are deleted; the cards
// live on.
void TodayCardsRow::arrange() {
  while (QLayoutItem* item = grid_->takeAt(0)) delete item;
  // One card alone takes the whole row.
  const int used = std::min(columns_, static_cast<int>(shown_.size()));
  // Stretches outlast the items, so all four are set: going from four columns to two must clear
  // columns 2 and 3, or they would keep their share of the width.
  for (int column = 0; column < 4; ++column) grid_->setColumnStretch(column, column < used ? 1 : 0);
  for (size_t i = 0; i < shown_.size(); ++i) {
    // With two columns, the third card (index 2) lands at row 1, column 0.
    grid_->addWidget(shown_[i], static_cast<int>(i) / columns_, static_cast<int>(i) % columns_);
    shown_[i]->show();
  }
}

void TodayCardsRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int columns = columnsFor(width());
  // Within the same column count the grid resizes the cards by itself.
  if (columns == columns_) return;
  columns_ = columns;
  arrange();
}

std::vector<QWidget*> TodayCardsRow::shownCards() const {
  return shown_;
}

QWidget* TodayCardsRow::departedCard() const {
  return departed_;
}

}  // namespace bm
