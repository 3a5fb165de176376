#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "screens/sweep/ReclaimTexts.h"

class QVBoxLayout;

namespace bm {

class BMSpinner;
class BMSymbolView;
class BMText;

// What the Sweep itself does not decide, under the tile grid: the
// assistant's review of big folders (its suggestions, or a status row while
// it runs), then a notice of what is still being looked at or the line that
// says nothing comes back on its own.
class SweepDecisionSection : public QWidget {
  Q_OBJECT

 public:
  struct State {
    std::optional<IntelligenceProvider> provider;
    bool assistantChosen = false;
    bool resultsHaveEntries = false;  // a folder result with suggestions or kept entries
    bool fullRunning = false;
    bool aiRunning = false;
    int64_t foldersDone = 0;
    int64_t foldersTotal = 0;
    sweepReclaim::NoticeInputs notice;
    bool warningsEmpty = true;
  };

  // `makeSuggestions` builds the assistant's suggestions block (null: none).
  explicit SweepDecisionSection(std::function<QWidget*()> makeSuggestions, QWidget* parent = nullptr);

  void set(const State& state);

  sweepReclaim::AssistantPiece assistantPiece() const { return assistant_; }
  sweepReclaim::NoticePiece noticePiece() const { return notice_; }
  QString statusText() const;
  QString noticeText() const;
  bool noticeShowsSpinner() const;

 private:
  std::function<QWidget*()> makeSuggestions_;
  sweepReclaim::AssistantPiece assistant_ = sweepReclaim::AssistantPiece::none;
  sweepReclaim::NoticePiece notice_ = sweepReclaim::NoticePiece::none;
  QWidget* suggestions_ = nullptr;
  QWidget* statusRow_;
  BMText* statusText_;
  QWidget* noticeRow_;
  BMSpinner* noticeSpinner_;
  BMSymbolView* noticeCheck_;
  BMText* noticeText_;
  BMText* tidy_;
  QVBoxLayout* column_;
  // The assistant widget and notice piece the layout holds now.
  std::optional<std::pair<QWidget*, sweepReclaim::NoticePiece>> arranged_;
};

}  // namespace bm
