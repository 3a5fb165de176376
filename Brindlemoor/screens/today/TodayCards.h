#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "base/BMSection.h"
#include "kit/BMColor.h"
#include "screens/today/TodayFacts.h"

class QGridLayout;

namespace bm {

class BMCardTitle;
class BMText;
class LeftoverAppsSource;
class LeftoversCard;

// A small summary card that is one button: a title with an optional dot, a
// byte figure and a footer.
class TodayStatCard : public QWidget {
  Q_OBJECT

 public:
  TodayStatCard(std::function<void()> onActivate, QWidget* parent = nullptr);
  void set(const QString& title, std::optional<BMAdaptiveColor> dot, const QString& value, const QString& footer);
  QString title() const;
  QString value() const;
  QString footer() const;
  void activate();

 private:
  QWidget* shell_;
  BMCardTitle* title_;
  BMText* value_;
  BMText* footer_;
};

// The row of cards under the top row: the window's extra cards, the
// departed app or the Sweep's leftovers, and what went to the Trash lately;
// the first four of them, side by side in equal shares.
class TodayCardsRow : public QWidget {
  Q_OBJECT

 public:
  // `departed` (may be null: no departed-app card) is followed while the row
  // lives.
  TodayCardsRow(std::vector<QWidget*> extraCards, LeftoverAppsSource* departed, std::function<void(BMSection)> onOpen,
                QWidget* parent = nullptr);
  void setFacts(const TodayFacts& facts);

  // The cards shown, left to right (and top to bottom when they take two rows).
  std::vector<QWidget*> shownCards() const;
  // Cards side by side: four, or two in two rows where a quarter of the width
  // would cut their titles.
  int columns() const { return columns_; }
  static int columnsFor(int width);
  // The narrowest card that still shows its title whole on one line.
  static constexpr int kNarrowestCard = 200;
  TodayStatCard* leftoversCard() const { return leftovers_; }
  TodayStatCard* recentMovesCard() const { return recent_; }
  QWidget* departedCard() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place(const std::vector<TodayCardEntry>& entries);
  void arrange();

  std::vector<QWidget*> extras_;
  LeftoversCard* departed_ = nullptr;
  TodayStatCard* leftovers_;
  TodayStatCard* recent_;
  QGridLayout* grid_;
  std::vector<QWidget*> shown_;
  int columns_ = 4;
  std::vector<TodayCardEntry> placed_;
  bool placedOnce_ = false;
};

}  // namespace bm
