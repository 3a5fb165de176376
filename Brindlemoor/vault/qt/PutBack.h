#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/qt/WorkCenter.h"
#include "vault/TrashRestore.h"

namespace bm {

class PathPolicy;
class ReclaimJournal;
class Trash;
class WorkerPool;

// Puts the items of one journal entry (or of one group of it) that are still
// in the Trash back where they were, as one work-center job that cannot be
// stopped. Runs of one entry go one after another (the center's PutBackQueue):
// a run asked for while another runs waits and takes only what is still out. Call on the main thread; the file work
// runs on a worker, one item after another; the items that came back are then marked, the journal is saved and, once
// the save landed, the job ends and `done` is called on the main thread. An unknown entry calls `done` at once with an
// empty summary and starts no job. `journal` must outlive the run. Every destination is judged by `policy`, the
// caller's home (required: throws std::invalid_argument without one). The file work runs on `workers`.
void putBack(ReclaimJournal& journal, const Uuid& entryID, const std::optional<std::string>& group,
             std::function<void(const PutBackSummary&)> done, WorkCenter& center, Trash& trash,
             std::shared_ptr<const PathPolicy> policy, WorkerPool& workers);

// What a run that was asked for `asked` did, counted in locations.
PutBackSummary putBackSummary(const std::vector<TrashedItem>& asked, const TrashRestoreResult& result);
// The job's closing line for what a run did.
WorkCenter::Job::Outcome putBackOutcome(const PutBackSummary& summary);
// The same, saying so when the journal could not record it (`unsaved`: why);
// never a plain success then. `retried`: the journal keeps trying to save.
WorkCenter::Job::Outcome putBackOutcome(const PutBackSummary& summary, const std::optional<std::string>& unsaved,
                                        bool retried = true);
// "Nothing could go back — …." worded from the reasons the items gave.
QString nothingWentBackLine(const std::vector<PutBackReason>& reasons);
// How many of the reasons are items out of the Trash and not back
// (leftOutsideTheTrash), said as a sentence; empty when none is.
QString leftOutsideSentence(const std::vector<PutBackReason>& reasons);

}  // namespace bm
