#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "disk/ActivityEvent.h"
#include "vault/JournalEntry.h"
#include "vault/TrashRestore.h"

namespace bm {

class BMButton;
class BMSpinner;
class BMText;

// The look shared by the rows of the Activity list: the newest reclaim's tint
// (rounded where the row meets the panel's corners) and the separator under
// every row but the last.
struct ActivityRowFrame {
  bool first = false;
  bool last = false;
  bool tinted = false;
};

// One reclaim of the journal: what it moved and what is still in the Trash,
// Put all back or one group's Put back, and the outcome of the last Put Back.
class ActivityEntryRow : public QWidget {
  Q_OBJECT

 public:
  struct State {
    JournalEntry entry;
    ActivityRowFrame frame;
    std::string home;           // paths below it are shown with "~"
    bool stillInTrash = false;  // not yet known reads as false
    bool busy = false;          // a Put Back of the entry runs or waits
    std::optional<QString> note;
    QString dateText;
  };
  // (entry, group or nothing for all)
  using PutBack = std::function<void(const Uuid&, const std::optional<std::string>&)>;

  explicit ActivityEntryRow(PutBack putBack, QWidget* parent = nullptr);
  void bind(State state);
  const State& state() const { return state_; }

  static int heightFor(const State& state, int width);
  // What the height depends on besides the width: states with equal keys
  // have equal heights at every width.
  static QString heightKey(const State& state);

  // Parts, for tests.
  BMButton* putAllBackButton() const { return putAll_; }
  std::vector<BMButton*> chipButtons() const;
  QString summaryText() const;
  QString trailingText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Chip;
  void place();

  PutBack putBack_;
  State state_;
  BMText* title_;
  BMText* summary_;
  BMButton* putAll_;
  BMSpinner* spinner_;
  BMText* trailing_;
  std::vector<Chip*> chips_;
  BMText* note_;
};

// The entry's first line: what of it is still in the Trash. A move of
// picked paths names the first of them and how many more.
QString activityEntryTitle(const JournalEntry& entry, const std::string& home = {});
// The second line: the date and the items still in the Trash.
QString activityEntrySummary(const ActivityEntryRow::State& state);
// One chip per group: what of the group is still in the Trash.
std::vector<QString> activityEntryChipLabels(const JournalEntry& entry);

// A piece of an event's title: the amounts are bold. Names from the disk
// are plain text here, never markup.
struct ActivityTitleRun {
  QString text;
  bool bold = false;
  bool operator==(const ActivityTitleRun&) const = default;
};

// "Movies grew **+12.4 GB**", "PhotoTool was removed — it left **1.2 GB** in
// 3 places", "Caches cleaned on Jun 5 came back: **3.0 GB of 3.0 GB** in 2
// days".
std::vector<ActivityTitleRun> activityEventTitle(const ActivityEvent& event);
// "<date> · noticed, nothing done", "<date> · matched by app ID …", or what
// came back and the offer to skip it.
QString activityEventDetail(const ActivityEvent& event, const QString& dateText);

// A change the app noticed: its kind's symbol, the title with its amounts in
// bold, the detail and the kind's one action.
class ActivityEventRow : public QWidget {
  Q_OBJECT

 public:
  struct State {
    ActivityEvent event;
    ActivityRowFrame frame;
    bool alreadySkipped = false;  // every target is left out of future Sweeps
    QString dateText;             // the event's date, as Activity says it
  };
  struct Actions {
    std::function<void()> review;                                 // opens the Apps page
    std::function<void(const std::vector<std::string>&)> skip;    // leaves the targets out
    std::function<void(const std::vector<std::string>&)> unskip;  // takes them back in
  };

  explicit ActivityEventRow(Actions actions, QWidget* parent = nullptr);
  void bind(State state);
  const State& state() const { return state_; }

  static int heightFor(const State& state, int width);
  // What the height depends on besides the width: states with equal keys
  // have equal heights at every width.
  static QString heightKey(const State& state);

  // Parts, for tests.
  BMButton* actionButton() const;
  BMText* titleText() const { return title_; }
  BMText* detailText() const { return detail_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  Actions actions_;
  State state_;
  BMText* title_;
  BMText* detail_;
  BMButton* review_;
  BMButton* skip_;
  BMButton* undo_;
  int body_ = 30;  // height of the symbol and text block
};

// "Put back 3 items (1.5 GB)." and what stayed in the Trash, with why.
QString putBackOutcomeLine(const PutBackSummary& summary);

}  // namespace bm
