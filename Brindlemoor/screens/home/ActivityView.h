#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/BMSection.h"
#include "disk/ActivityFeed.h"
#include "platform/qt/QueuedOnce.h"
#include "screens/home/ActivityRows.h"
#include "vault/TrashRestore.h"

class QFileSystemWatcher;
class QTimer;

namespace bm {

class ActivitySources;
class BMVirtualRows;
class PathPolicy;
class PreferenceStore;
class PutBackQueue;
class ReclaimJournal;
class Trash;
class TrashPresence;
class WorkerPool;
class WorkCenter;

// The Activity page: every reclaim of the journal, with Put Back, and the
// changes the app noticed on its own (folders that grew, apps that left data
// behind, caches that came back), newest first, under the page's header and
// an optional chart. The feed is assembled again once per turn of the event
// loop after the journal, the sources or the left-out targets change; rows
// read whether an entry still has something in the Trash from a cache filled
// on a worker (when shown, when the journal changes, when the Trash changes),
// never from the file system while they paint.
class ActivityView : public QWidget {
  Q_OBJECT

 public:
  using PutBackDone = std::function<void(const PutBackSummary&)>;
  struct Environment {
    // Starts a Put Back (the journal queues runs of one entry).
    std::function<void(ReclaimJournal&, const Uuid&, const std::optional<std::string>&, PutBackDone)> putBack;
    std::function<Date()> now;
    // Where the Trash's listing changes (watched while the page shows);
    // empty: not watched.
    std::string trashFiles;
    // The home folder: paths below it are shown with "~".
    std::string home;
    // The cache of what is still in the Trash; the page makes its own, looking
    // on `workers`, when none is given.
    TrashPresence* presence = nullptr;
    WorkerPool* workers = nullptr;
    // The order of Put Backs, whose entries show as busy while theirs run
    // or wait; none: no entry shows busy.
    PutBackQueue* putBacks = nullptr;

    // Put Back as a job of `center` on `workers`, out of the home's `trash`
    // (its files/ shown); Put Back judges destinations by `paths`.
    static Environment live(std::shared_ptr<const PathPolicy> paths, Trash& trash, WorkCenter& center,
                            WorkerPool& workers);
  };

  ActivityView(ReclaimJournal& journal, ActivitySources& sources, PreferenceStore& preferences, QWidget* chart,
               std::function<void(BMSection)> onOpen, Environment environment, QWidget* parent = nullptr);
  ~ActivityView() override;

  // The feed as last assembled.
  const std::vector<ActivityItem>& items() const { return items_; }
  // Put Back of an entry, or of one group of it.
  void startPutBack(const Uuid& entry, const std::optional<std::string>& group);
  // The outcome line of the entry's last Put Back from this page.
  std::optional<QString> note(const Uuid& entry) const;
  // Leaves targets out of every future Sweep, or takes them back in.
  void skipTargets(const std::vector<std::string>& targets);
  void unskipTargets(const std::vector<std::string>& targets);

  BMVirtualRows* list() const { return rows_; }
  // Assembles the feed now instead of on the next turn.
  void rebuildNow();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void scheduleRebuild();
  bool alreadySkipped(const ActivityEvent& event) const;
  QWidget* makeRow(int kind);
  void bindRow(QWidget* row, int index);
  int rowHeight(int index, int width) const;
  // A row's state; `drawn` adds what only an entry's drawing reads (tint, date).
  ActivityEntryRow::State entryState(int index, bool drawn) const;
  ActivityEventRow::State eventState(int index) const;
  QString heightKey(int index) const;
  std::vector<JournalEntry> entries() const;

  ReclaimJournal& journal_;
  ActivitySources& sources_;
  PreferenceStore& preferences_;
  std::function<void(BMSection)> onOpen_;
  Environment env_;
  TrashPresence* presence_;
  std::map<std::string, std::string> titles_;
  std::vector<ActivityItem> items_;
  // Each row's height per width, kept while its content and the fonts stay
  // the same: the list asks several widths before it settles, and a rebuild
  // keeps the heights of the rows that did not change.
  struct RowHeights {
    QString key;
    std::map<int, int> byWidth;
  };
  mutable std::vector<RowHeights> heights_;  // as items_
  mutable unsigned heightFonts_ = 0;
  std::optional<Uuid> newest_;
  Date now_;
  std::map<Uuid, QString> notes_;
  std::set<std::string> skipped_;
  QueuedOnce rebuildLater_{this, [this] { rebuildNow(); }};
  uint64_t journalObserver_ = 0;
  uint64_t preferenceObserver_ = 0;

  QWidget* empty_;
  QWidget* panel_;
  BMVirtualRows* rows_;
  QFileSystemWatcher* trashWatcher_ = nullptr;
  QTimer* trashSettle_;
};

}  // namespace bm
