#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "base/BMSection.h"
#include "platform/qt/QueuedOnce.h"
#include "screens/today/TodayFacts.h"

class QSpacerItem;
class QVBoxLayout;

namespace bm {

class BMButton;
class BMCrossFadeBox;
class BMScroll;
class BMStageCards;
class BMSweepOrb;
class BMText;
class IntelligenceCenter;
class LeftoverAppsSource;
class ReclaimJournal;
class ScanModel;
class SweepModel;
class TodayCapacity;
class TodayCardsRow;
class TodaySweepCard;

// What the Today page is built with: the models it reads (each but the scan
// and the Sweep may be missing; one that goes away is read as missing) and
// the window's actions.
struct TodayInputs {
  QPointer<ScanModel> scan;
  QPointer<SweepModel> sweep;
  BMSweepStages stages;  // then setStages() on every change
  ReclaimJournal* journal = nullptr;
  QPointer<LeftoverAppsSource> departed;   // none: no departed-app card
  QPointer<IntelligenceCenter> assistant;  // none: no Ask launcher and no provider
  // The assistant review's movable suggestions; none: 0. Call
  // TodayView::refresh() when they change.
  std::function<uint64_t()> movableSuggestionBytes;
  std::function<void()> onAllowAI;  // asks consent for the automatic review
  std::function<void()> onSweep;
  std::function<void()> onReclaim;
  std::function<void()> onStop;
  std::function<void(BMSection)> onOpen;
  // The cards the window adds to the cards row, in order (the page takes them).
  std::vector<QWidget*> extraCards;
  // Shows a dialog over the window and closes it; none: over the page.
  std::function<void(QWidget* sheet, std::function<void()> onDismissed)> presentSheet;
  std::function<void()> dismissSheet;
  std::function<Date()> now;  // none: the clock
};

// The home page: how full the disk is, what a Sweep can give back, what
// runs and what happened lately, and the one big Sweep button. It owns no
// data: it reads its models whenever they change (at most once per turn of
// the event loop) and acts only through the window's actions.
class TodayView : public QWidget {
  Q_OBJECT

 public:
  explicit TodayView(TodayInputs inputs, QWidget* parent = nullptr);
  ~TodayView() override;

  void setStages(const BMSweepStages& stages);
  // Reads the models again on the next turn of the event loop.
  void refresh();

  // The values the page shows now.
  const TodayFacts& facts() const { return facts_; }
  TodayBottomKind bottomKind() const { return TodayRules::bottomKind(facts_); }
  bool showsStageCards() const;
  bool confirmShowing() const { return confirm_ != nullptr; }

  // The Reclaim button of the Sweep card.
  void reclaimPressed();
  // The confirmation's two answers.
  void confirmMove();
  void cancelConfirm();

  TodaySweepCard* sweepCard() const { return card_; }
  TodayCapacity* capacity() const { return capacity_; }
  TodayCardsRow* cardsRow() const { return cards_; }
  BMStageCards* stageCards() const { return stageCards_; }
  BMButton* stopButton() const { return stop_; }
  BMButton* againButton() const { return again_; }
  BMSweepOrb* orb() const { return orb_; }
  QString headerText() const;
  QWidget* askLauncher() const { return launcher_; }
  QWidget* confirmDialog() const { return confirm_; }

  // Takes the facts now instead of on the next turn (tests, the tour).
  void refreshNow();
  // Shows these facts until the models next change (the tour's fixture
  // states).
  void showFacts(const TodayFacts& facts);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::function<void(BMSection)> opener();
  void buildHeader(QVBoxLayout* column);
  void buildTop(QVBoxLayout* column);
  void buildBand(QVBoxLayout* column);
  void buildBottom(QVBoxLayout* column);
  void followModels();
  // The page's vertical rhythm: its gaps and the floors of the Sweep card's
  // column and of the band where the page has the room; tighter on a short
  // window, so the Sweep button shows without scrolling at the usual size.
  struct Rhythm {
    int headerGap, topGap, bottomGap, trailGap, rightFloor, bandFloor;
    bool operator==(const Rhythm&) const = default;
  };
  void fitToViewport();
  void applyRhythm(const Rhythm& rhythm);
  bool eventFilter(QObject* watched, QEvent* event) override;
  TodayFacts readFacts() const;
  void apply();
  void closeConfirm();

  TodayInputs inputs_;
  uint64_t journalObserver_ = 0;
  TodayFacts facts_;
  QueuedOnce refreshLater_{this, [this] { refreshNow(); }};

  BMScroll* scroll_;
  QWidget* content_;
  QSpacerItem* headerGap_;
  QSpacerItem* topGap_;
  QSpacerItem* bottomGap_;
  QSpacerItem* trailGap_;
  QWidget* right_;
  QWidget* band_;
  std::optional<Rhythm> rhythm_;
  QueuedOnce fitLater_{this, [this] { fitToViewport(); }};
  BMText* header_;
  QWidget* launcher_ = nullptr;
  TodayCapacity* capacity_;
  TodaySweepCard* card_;
  TodayCardsRow* cards_;
  BMStageCards* stageCards_;
  BMButton* stop_;
  BMButton* again_;
  BMSweepOrb* orb_;
  BMCrossFadeBox* bottomBox_;
  std::optional<TodayBottomKind> shownBottom_;
  QWidget* confirm_ = nullptr;
  QWidget* confirmHost_ = nullptr;
};

}  // namespace bm
