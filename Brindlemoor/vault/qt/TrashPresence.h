#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <vector>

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
  using Runner = std::function<void(std::function<void()>)>;

  // `identityOf` runs on workers (TrashRestore::identityToken when none);
  // `runInBackground` starts a worker task (Qt's pool when none).
  explicit TrashPresence(IdentityReader identityOf = {}, Runner runInBackground = {}, QObject* parent = nullptr);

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
  struct Asked {
    std::vector<bool> restored;
    uint64_t generation = 0;
  };
  struct Answer {
    Uuid entry;
    std::vector<bool> restored;
    uint64_t generation = 0;
    bool stillInTrash = false;
  };
  void apply(const std::vector<Answer>& answers);

  IdentityReader identityOf_;
  Runner runInBackground_;
  std::map<Uuid, Known> known_;
  std::map<Uuid, Asked> asked_;
  uint64_t generation_ = 0;
};

}  // namespace bm
