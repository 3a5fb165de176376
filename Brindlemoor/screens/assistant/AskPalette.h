#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "platform/qt/QueuedOnce.h"
#include "screens/assistant/AskSources.h"

class QLineEdit;
class QVBoxLayout;

namespace bm {

class AskModel;
class BMText;
class BMShadowUnderlay;

// What a Sweep tile says of itself in the reclaim panel, after its title:
// "rebuilds itself." for the kinds that do; nothing for the others, whose
// facts say they do not come back on their own.
std::optional<std::string> askTileSentence(const SweepTile& tile);

// The floating Ask card: the question field, the answer with its sizes in
// bold (or the asking line, or the failure), the measured panel and the
// follow-up chips of its topic, the suggested questions and the footer that
// says who answered. Its state lives in its own AskModel; the sources give
// the measured values, read afresh for every question.
class AskPalette : public QWidget {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void()> close;
    AskChipHandler open;
  };
  static constexpr int maxWidth = 820;

  AskPalette(AskSources sources, std::optional<std::string> seed, Actions actions, double answerHeight,
             QWidget* parent = nullptr);
  // Gives up an ask in progress.
  ~AskPalette() override;

  AskModel& model() const { return *model_; }

  // Return in the field: asks the field's question.
  void submit();
  // A suggestion row: asks its question.
  void pick(const AskSuggestion& suggestion);
  // A chip: hands its action to the window.
  void perform(const AskChipAction& action);
  // Rebuilds what depends on the sources (on the next turn).
  void sourcesChanged();

  // The sentence of the footer and of the asking line for the chosen assistant.
  QString footerText() const;
  QString askingText() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QWidget* makeHeader();
  QWidget* makeAnswerArea();
  QWidget* makePhaseContent();
  QWidget* makeMeasuredPanel(AskTopic topic);
  QWidget* makeChipsRow(AskTopic topic);
  QWidget* makeSuggestions();
  void rebuild();
  void schedule();
  void applyFieldColors();
  QPainterPath cardShape() const;

  AskSources sources_;
  std::optional<std::string> seed_;
  Actions actions_;
  double answerHeight_;
  AskModel* model_;
  QVBoxLayout* column_;
  QLineEdit* field_ = nullptr;
  BMText* stillField_ = nullptr;  // snapshot mode
  QPointer<QWidget> answerArea_;
  QPointer<QWidget> suggestions_;
  BMText* footer_ = nullptr;
  QWidget* footerBand_ = nullptr;
  BMShadowUnderlay* shadow_ = nullptr;
  bool shown_ = false;
  QueuedOnce rebuildLater_{this, [this] { rebuild(); }};
};

}  // namespace bm
