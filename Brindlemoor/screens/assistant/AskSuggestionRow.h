#pragma once

#include <QAbstractButton>
#include <functional>
#include <vector>

#include "assistant/AskBuilders.h"
#include "kit/BMText.h"

namespace bm {

// One suggested question as a full-width button that lights up under the
// pointer; the path inside the question is set in a monospaced font.
class AskSuggestionRow : public QAbstractButton {
  Q_OBJECT

 public:
  AskSuggestionRow(AskSuggestion suggestion, std::function<void()> action, QWidget* parent = nullptr);

  // The question as runs: the words before the first occurrence of the
  // path, the path in monospace, the words after; one run when the path is
  // absent or not found (case-sensitive).
  static std::vector<BMTextRun> questionText(const AskSuggestion& suggestion);

  const AskSuggestion& suggestion() const { return suggestion_; }
  bool hovering() const { return hovering_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  AskSuggestion suggestion_;
  BMText* label_;
  bool hovering_ = false;
};

}  // namespace bm
