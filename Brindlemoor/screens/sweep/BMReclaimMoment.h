#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/qt/QueuedOnce.h"
#include "screens/sweep/EmptyTrashDialog.h"
#include "screens/sweep/ReclaimTexts.h"

class QLayout;
class QVBoxLayout;

namespace bm {

class AIReviewModel;
class BMButton;
class BMSectionEyebrow;
class BMRollingNumber;
class BMSheetHost;
class BMText;
class IntelligenceCenter;
class ReclaimJournal;
class ScanModel;
class SweepModel;

struct ReclaimMomentInputs {
  SweepModel* sweep = nullptr;
  ScanModel* scan = nullptr;
  ReclaimJournal* journal = nullptr;
  AIReviewModel* review = nullptr;          // null: no assistant review
  IntelligenceCenter* assistant = nullptr;  // null: no assistant chosen
  bool done = false;
  // The "bm.sounds" preference and the finish sound (null: none here).
  std::function<bool()> sounds;
  std::function<void()> playSound;
};

// The panel over the whole window from Reclaim until Done: the bytes moved
// so far and the promise of a second look while the reclaim runs; then what
// moved, what each tile gave, what is free now against after emptying the
// Trash, what stayed, and Done, Put it all back and Empty Trash. It owns no
// model state: everything is worked out from the models on every change.
// One Put Back or emptying at a time: each button is disabled while either
// runs, and Put it all back waits for both moves before it says what came
// back.
class BMReclaimMoment : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool done READ done WRITE setDone)

 public:
  explicit BMReclaimMoment(ReclaimMomentInputs inputs, QWidget* parent = nullptr);
  ~BMReclaimMoment() override;

  bool done() const { return in_.done; }
  void setDone(bool done);
  sweepReclaim::MomentFigures figures() const;

  // Actions, as the buttons run them.
  void close();
  void putBackAll();
  void confirmEmptyTrash();
  void emptyTrash();

  // For tests and the tour.
  QString eyebrowText() const;
  QString amountText() const;
  QString subtitleText() const;
  // What the Trash holds apart from this run; empty while it says nothing.
  QString trashLineText() const;
  QString sharingNoteText() const;
  QString stayedText() const;
  const std::optional<QString>& message() const { return message_; }
  // Each tile line's title and amount, then the provenance line's.
  std::vector<std::pair<QString, QString>> lines() const;
  BMButton* doneButton() const { return done_; }
  BMButton* putBackButton() const { return putBack_; }
  BMButton* emptyTrashButton() const { return emptyTrash_; }
  BMSheetHost* sheetHost() const { return sheets_; }
  bool isPuttingBack() const { return puttingBack_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* buildFall();
  void buildHeadline(QWidget* column, QVBoxLayout* stack);
  QWidget* buildFinishedBlocks(QWidget* column);
  QWidget* buildFreedPanel();
  QLayout* buildButtons();
  void followModels();
  void scheduleRefresh();
  void refresh();
  void setMessage(const QString& text);
  std::optional<IntelligenceProvider> provider() const;
  bool movedWithSweep() const;

  ReclaimMomentInputs in_;
  std::optional<QString> message_;
  bool puttingBack_ = false;
  bool wasFinished_ = false;
  QueuedOnce refreshLater_{this, [this] { refresh(); }};
  EmptyTrashFlow emptyTrashFlow_{this, *in_.sweep, tr("The Trash was emptied \u2014 that space is free now."),
                                 [this](const QString& said) { setMessage(said); }, [this] { refresh(); }};
  uint64_t journalObserver_ = 0;

  QWidget* fallHolder_;
  QWidget* column_;
  BMSectionEyebrow* eyebrow_;
  BMRollingNumber* amount_;
  BMText* subtitle_;
  BMText* trashLine_;
  QWidget* finishedBlocks_;
  BMText* freeNow_;
  QWidget* bar_;
  BMText* afterEmptying_;
  BMText* sharingNote_;
  QWidget* linesHolder_;
  std::vector<std::pair<QString, QString>> lineTexts_;
  BMButton* done_;
  BMButton* putBack_;
  BMButton* emptyTrash_;
  BMText* refusal_;
  BMText* messageText_;
  BMText* stayed_;
  BMSheetHost* sheets_;
};

}  // namespace bm
