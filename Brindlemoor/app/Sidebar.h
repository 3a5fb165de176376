#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/SidebarCards.h"
#include "base/BMSection.h"
#include "platform/qt/QueuedOnce.h"

namespace bm {

class BMWorkCard;
class JournalFootprint;
class ReclaimJournal;
class WindowModels;
class WindowState;

// A row's live sign: what its page is doing.
struct RowAccessory {
  enum class Kind { none, spinner, ring, amount, count, queued, sparkle };
  Kind kind = Kind::none;
  double fraction = 0;  // ring
  QString text;         // amount, count
  bool operator==(const RowAccessory&) const = default;
};

// What the rows' signs are worked out from.
struct RowAccessoryInputs {
  std::optional<SweepStage> sweepStage;
  uint64_t readyBytes = 0;
  bool leftBehindPlanned = false;
  size_t leftBehindCount = 0;
  BMSweepStages stages;
  bool hasSuggestions = false;
};
RowAccessory rowAccessory(BMSection section, const RowAccessoryInputs& inputs);

// One row of the sidebar: symbol, title and the row's sign, on a violet wash
// while selected.
class SidebarRow : public QAbstractButton {
  Q_OBJECT
 public:
  SidebarRow(BMSection section, QWidget* parent = nullptr);
  BMSection section() const { return section_; }
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // The keyboard is on the list: the selected row shows the focus ring.
  void setKeyboardFocus(bool focused);
  void setAccessory(const RowAccessory& accessory);
  const RowAccessory& accessory() const { return accessory_; }
  QSize sizeHint() const override { return {214, 34}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeAccessory();

  BMSection section_;
  bool selected_ = false;
  bool keyboardFocus_ = false;
  RowAccessory accessory_;
  QWidget* accessoryView_ = nullptr;
};

// The left column of the main window: the five section rows (click or the
// arrow keys), and at the foot the space map's legend, the running job's
// card and one status card. Reads the window's models, writes only the
// section.
class BMSidebar : public QWidget {
  Q_OBJECT
 public:
  BMSidebar(WindowModels& models, WindowState& state, QWidget* parent = nullptr);
  ~BMSidebar() override;
  // The status card as it shows now; none when the slot is empty.
  const std::optional<StatusCard>& statusCard() const { return card_; }

  SidebarRow* row(BMSection section) const;
  // Works everything out again now (normally coalesced to one per turn).
  void refreshNow();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void scheduleRefresh();
  void watchModels();
  void refreshRows();
  void refreshJobCard();
  void refreshStatusCard();
  void refreshLegend();
  void measureJournal();
  StatusCardInputs cardInputs() const;

  WindowModels& models_;
  WindowState& state_;
  std::vector<SidebarRow*> rows_;
  QWidget* bottom_;
  QWidget* legendSlot_;
  QWidget* legend_ = nullptr;
  QWidget* jobSlot_;
  BMWorkCard* jobCard_ = nullptr;
  std::optional<BMSection> jobOrigin_;
  QWidget* cardSlot_;
  QWidget* cardView_ = nullptr;
  std::optional<StatusCard> card_;
  JournalFootprint* journalFootprint_;
  ReclaimJournal* journal_ = nullptr;
  uint64_t journalObserver_ = 0;
  QueuedOnce refreshLater_{this, [this] { refreshNow(); }};
  QPointer<QObject> watchedSweep_;
  QPointer<QObject> watchedApps_;
  QPointer<QObject> watchedMap_;
};

}  // namespace bm
