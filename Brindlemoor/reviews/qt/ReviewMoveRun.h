#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Uuid.h"
#include "jobs/qt/BMJob.h"
#include "reviews/qt/VaultReviewSession.h"
#include "vault/Refusal.h"
#include "vault/VaultService.h"

namespace bm {

class ReclaimJournal;
class WorkCenter;
class WorkerPool;

// "N stayed in place — <the first problem's line>" of a move that moved
// something; empty when nothing stayed.
QString stayedNotice(const MoveRecord& record);

// Drives one review's VaultReviewSession from its ticks to the Trash: the
// vault checks the ticked paths against the identities the review recorded
// (planning), the user confirms, and the accepted items move through the
// vault into one journal entry (working), each stage a work-center job.
// Main thread.
class ReviewMoveRun : public QObject {
  Q_OBJECT

 public:
  using Expected = VaultReviewSession::Expected;
  using ExpectedMap = std::map<std::string, Expected>;

  struct Environment {
    std::shared_ptr<VaultService> vault;
    WorkCenter* workCenter = nullptr;   // required
    ReclaimJournal* journal = nullptr;  // required
    WorkerPool* workers = nullptr;      // required: where plans and moves run
    std::string home;                   // the granted root of every plan
  };

  // `title`: the review's name on its jobs; `journalTitle`: its entries'
  // title and group as the journal stores them (JournalLabels.h).
  ReviewMoveRun(QString title, std::string journalTitle, VaultReviewSession& session, Environment env,
                QObject* parent = nullptr);

  VaultReviewSession& session() const { return session_; }
  // The paths of the move under way; empty while nothing moves.
  const std::set<std::string>& moving() const { return moving_; }

  // The identities of the current report, read when a plan lands: a path it
  // no longer lists, or lists with another identity, does not move.
  std::function<ExpectedMap()> currentExpected;
  // Told the paths a plan refused (the changed ones as identityChanged).
  std::function<void(const std::map<std::string, Refusal>&)> onRefused;
  // The keep-one rule: trims the accepted items when a plan lands (what it
  // leaves out is said as a copy that stays) and a confirmed move just
  // before it starts.
  std::function<std::vector<VaultPlanItem>(std::vector<VaultPlanItem>)> trimMove;
  // Made when a confirmed move starts, over the items about to move: the
  // check asked right before each of them moves (on the mover's threads),
  // given the move's stop.
  using MoveCheck = std::function<std::optional<Refusal>(const VaultPlanItem&, const std::function<bool()>& stopped)>;
  std::function<MoveCheck(const std::vector<VaultPlanItem>&)> checkBeforeMove;
  // Told the moved paths after a move that moved something.
  std::function<void(const std::set<std::string>&)> onMoved;

  // Browsing with ticks: checks the ticked paths with the vault.
  void plan(const ExpectedMap& ticked);
  // The confirmation's move: the accepted items go to the Trash.
  void confirm();
  // Back to an empty browsing session. A move under way goes on; a plan
  // under way lands as nothing.
  void reset();

 private:
  void landPlan(const VaultPlan& plan);
  void landMove(const VaultMoveResult& result, int64_t total, uint64_t totalBytes);
  void showMoveProgress(const VaultMoveProgress& progress);
  WorkCenter& workCenter() const;
  ReclaimJournal& journal() const;

  QString title_;
  std::string journalTitle_;
  VaultReviewSession& session_;
  Environment env_;
  std::string planNonce_;
  std::set<std::string> moving_;
  BMJob planRun_;
  BMJob moveRun_;
  // A reset dropped the plan under way: it lands as nothing.
  bool planDropped_ = false;
};

}  // namespace bm
