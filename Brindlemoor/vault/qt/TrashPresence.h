#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "jobs/qt/BMJob.h"
#include "vault/JournalEntry.h"
#include "vault/TrashRestore.h"

namespace bm {

// Whether each journal entry still has something in the Trash to put back,
// worked out on a worker and kept per entry and per set of restored items,
// so that rows read it without touching the file system while they paint.
// Main thread only.
class TrashPresence : public QObject {
  Q_OBJECT

 public:
  using Runner = BMJob::Runner;

  // `identityOf` runs on workers (TrashRestore::identityToken when none);
  // `runInBackground` starts a worker task.
  TrashPresence(IdentityReader identityOf, Runner runInBackground, QObject* parent = nullptr);

  // The answer for the entry as it is now; nothing while not yet known (a
  // changed set of restored items is not known until worked out again). An
  // entry that is all put back is false at once.
  std::optional<bool> stillInTrash(const JournalEntry& entry) const;

  // Works out the entries whose answer is not known for their current
  // restored items, or all of them with `everything` (the Trash may have
  // changed). changed() follows once answers arrive.
  void refresh(const std::vector<JournalEntry>& entries, bool everything);

 signals:
  void changed();

 private:
  struct Known {
    std::vector<bool> restored;  // the key: the items' restored flags
    bool stillInTrash = false;
  };
  struct Answer {
    Uuid entry;
    std::vector<bool> restored;
    bool stillInTrash = false;
  };
  void apply(const std::vector<Answer>& answers);

  IdentityReader identityOf_;
  std::map<Uuid, Known> known_;
  // The entries the running look was asked about, as they were then.
  std::map<Uuid, JournalEntry> asked_;
  // One look at a time: a newer one asks again what the older one had not
  // answered yet, and the older one's answers are dropped.
  BMJob look_;
};

}  // namespace bm
