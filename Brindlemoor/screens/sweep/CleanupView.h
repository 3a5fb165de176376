#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "base/BMSection.h"
#include "kit/ConfirmTrashSheet.h"
#include "platform/Date.h"
#include "platform/qt/QueuedOnce.h"
#include "screens/sweep/EmptyTrashDialog.h"
#include "screens/sweep/ReclaimTexts.h"
#include "screens/sweep/SweepPageTexts.h"
#include "sweep/BMSweepStages.h"

class QStackedWidget;
class QVBoxLayout;
class QGridLayout;

namespace bm {

class AIReviewModel;
class BMSegmentedControl;
class BMSheetHost;
class BMSweepingPanel;
class BMText;
class CleanerViewModel;
class IntelligenceCenter;
class PreferenceStore;
class ReclaimJournal;
class ScanModel;
class SweepDecisionSection;
class SweepModel;
class SweepReclaimBar;

// What the window hands the Sweep page besides its models.
struct SweepPageInputs {
  SweepModel* sweep = nullptr;
  ScanModel* scan = nullptr;
  CleanerViewModel* cleaner = nullptr;
  IntelligenceCenter* assistant = nullptr;  // null: no assistant chosen
  // What Put Back from Activity brought home of the last reclaim (null: the
  // header only knows the Sweep's own figures).
  ReclaimJournal* journal = nullptr;
  // The assistant's review of big folders (null: none): its movable
  // suggestions for the header, ticks and move flags, and its suggestions
  // block (null: none).
  AIReviewModel* review = nullptr;
  std::function<QWidget*()> makeSuggestionsBlock;
  // The three Sweep stages now (null: none running).
  std::function<BMSweepStages()> stages;
  std::function<void()> onSweep;
  std::function<void()> onReclaim;
  std::function<void(BMSection)> onOpen;
  // Worth a look: its row (the page takes it) and the bytes it found beside
  // what the Sweep counts itself (the paths of the used installers it holds).
  QWidget* worthALook = nullptr;
  std::function<uint64_t(const std::set<std::string>&)> worthBytes;
  // The companion's latest departed app with leftovers (null: none known).
  std::function<std::optional<DepartedApp>()> leftoverApps;
  // The All caches page, built once when first shown (null: the page over
  // `cleaner` for the home of `scan` and `preferences`, when there are all
  // three).
  std::function<QWidget*()> makeCachesView;
  PreferenceStore* preferences = nullptr;
  std::function<Date()> now = Date::now;
};

// The Sweep page: the last sweep and the Sweep button when idle, the live
// panel while measuring, the tiles with their review and the Trash note when
// results are in; the results / All caches switch chooses between the tiles
// and the catalogue. The window draws the after-reclaim moment itself.
class CleanupView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool showsCatalog READ showsCatalog WRITE setShowsCatalog NOTIFY showsCatalogChanged)

 public:
  explicit CleanupView(SweepPageInputs inputs, QWidget* parent = nullptr);
  ~CleanupView() override;

  bool showsCatalog() const { return showsCatalog_; }
  void setShowsCatalog(bool shows);
  const std::optional<QString>& trashNote() const { return trashNote_; }

  // Re-reads what comes from outside the models (the assistant's review,
  // Worth a look's bytes, the departed app).
  void refresh();

  // For tests and the tour.
  enum class Shown { idle, sweeping, results, catalog, nothing };
  Shown shown() const { return shown_; }
  QWidget* tileView(SweepTile::Kind kind) const;
  std::vector<QWidget*> gridCells() const { return cellOrder_; }
  QString headerTitle() const;
  QString headerDetail() const;
  // Opens the "Empty the Trash?" dialog, as the Trash tile's "Empty…" does.
  void confirmEmptyTrash();
  // What "Empty Trash" in that dialog starts.
  void emptyTrash();
  // The Reclaim bar's button: the ticked tiles through the window's reclaim,
  // ticked suggestions through the vault's plan and the confirmation first.
  void reclaim();
  SweepReclaimBar* reclaimBar() const { return bar_; }
  bool showsReclaimBar() const;
  SweepDecisionSection* decisionSection() const { return decision_; }
  bool showsSuggestedMoveSheet() const { return suggestedSheetShown_; }
  // What the confirmation of ticked suggestions lists (only while the scan
  // model waits for it and a review is given).
  struct SuggestedMoveSheet {
    std::vector<ConfirmTrashSheet::Item> items;
    QString lead;
    std::optional<QString> deniedNote;
  };
  SuggestedMoveSheet suggestedMoveSheet() const;
  void cancelSuggestedMove();
  void dismissSuggestedSheet();
  void confirmSuggestedMove();

 signals:
  void showsCatalogChanged(bool shows);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void scheduleRefresh();
  void refreshNow();
  void refreshIdle();
  void refreshHeader();
  void refreshGrid();
  // Three tiles a row, or fewer when a tile that narrow would cut a title.
  int gridColumns(const std::vector<QWidget*>& cells) const;
  void reflowGrid();
  void refreshBar();
  void refreshDecision();
  void refreshSuggestedSheet();
  void placeBar();
  std::optional<IntelligenceProvider> provider() const;
  QWidget* buildIdle();
  QWidget* buildContent();

  SweepPageInputs in_;
  bool showsCatalog_ = false;
  std::optional<QString> trashNote_;
  Shown shown_ = Shown::nothing;
  QueuedOnce refreshLater_{this, [this] { refreshNow(); }};
  EmptyTrashFlow emptyTrashFlow_{this, *in_.sweep, tr("The Trash was emptied."), [this](const QString& said) {
                                   trashNote_ = said;
                                   scheduleRefresh();
                                 }};
  uint64_t journalObserver_ = 0;

  QStackedWidget* stages_;
  QWidget* idle_;
  BMText* idleTitle_;
  BMText* idleDetail_;
  BMSegmentedControl* idleSwitch_;
  BMSweepingPanel* sweeping_ = nullptr;
  QWidget* content_;
  QWidget* empty_;
  BMText* headerTitle_;
  BMText* headerDetail_;
  BMSegmentedControl* contentSwitch_;
  QWidget* measureAgain_;
  QStackedWidget* body_;
  QWidget* results_;
  QWidget* caches_ = nullptr;
  QWidget* gridHolder_;
  QVBoxLayout* grid_;
  int gridColumns_ = 3;
  std::map<SweepTile::Kind, QWidget*> tiles_;
  std::map<SweepTile::Kind, QWidget*> measuring_;
  std::vector<QWidget*> cellOrder_;
  BMText* trashNoteText_;
  BMText* unreadNoteText_;
  SweepDecisionSection* decision_;
  SweepReclaimBar* bar_;
  BMSheetHost* sheets_;
  bool suggestedSheetShown_ = false;
  sweepReclaim::BarInputs barInputs() const;
};

}  // namespace bm
