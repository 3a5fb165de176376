#pragma once

#include <QWidget>
#include <array>
#include <functional>

#include "base/BMSection.h"
#include "screens/today/TodayFacts.h"

class QVBoxLayout;

namespace bm {

class BMButton;
class BMText;
class TodayListPanel;
class TodayListRow;
class TodayProgressRow;
class TodaySuggestionLine;

// The right-hand column of Today's top row: what a Sweep can give back (or
// gave back), the groups it is made of, and the ways on: Reclaim, "Review in
// Cleanup" and the assistant's suggestions.
class TodaySweepCard : public QWidget {
  Q_OBJECT

 public:
  // `onReclaim`: the Reclaim button was pressed (the page decides whether to
  // ask first).
  TodaySweepCard(std::function<void(BMSection)> onOpen, std::function<void()> onReclaim, QWidget* parent = nullptr);
  void setFacts(const TodayFacts& facts);

  // What shows, for tests and the accessibility names.
  QString heading() const;
  QString explanation() const;
  std::vector<TodayListRow*> listRows() const;
  bool showsList() const;
  bool showsProgress() const;
  const std::array<TodayProgressRow*, 6>& progressRows() const { return progress_; }
  BMButton* reclaimButton() const { return reclaim_; }
  BMButton* reviewButton() const { return review_; }
  bool showsButtons() const;
  bool showsNote() const;
  TodaySuggestionLine* suggestion() const { return suggestion_; }
  bool showsSuggestion() const;
  TodayListPanel* list() const { return list_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setRows(const std::vector<TodayRow>& rows);
  void fitButtons();

  std::function<void(BMSection)> onOpen_;
  BMText* heading_;
  BMText* explanation_;
  QWidget* listHolder_;
  TodayListPanel* list_;
  QVBoxLayout* listRows_;
  std::vector<TodayRow> shownRows_;
  bool rowsSet_ = false;
  QWidget* progressHolder_;
  std::array<TodayProgressRow*, 6> progress_{};
  QWidget* area_;
  QWidget* buttons_;
  BMButton* reclaim_;
  BMButton* review_;
  BMText* note_;
  TodaySuggestionLine* suggestion_;
};

}  // namespace bm
