#pragma once

#include <QObject>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "jobs/qt/BMJob.h"
#include "reviews/DuplicateModel.h"
#include "reviews/qt/ReviewPhase.h"
#include "reviews/qt/ReviewProtection.h"
#include "reviews/qt/VaultReviewSession.h"
#include "vault/Refusal.h"

namespace bm {

// What the duplicates review sheet shows and drives: the phase and report of
// the review, the folder it looks in, its progress, the vault's refusals,
// and the move run with its ticks. It runs reviews on a worker; whoever
// hosts the sheet answers its requests (choose a folder, check and move).
class DuplicatesReviewModel : public QObject {
  Q_OBJECT

 public:
  // `protection` tells what the vault would refuse to move (the sheet
  // shields exactly that).
  // Reviews run on `workers`.
  DuplicatesReviewModel(ReviewProtectionCheck protection, WorkerPool& workers, QObject* parent = nullptr);

  const ReviewPhase& phase() const { return phase_; }
  const std::optional<DuplicateReport>& report() const { return report_; }
  const DuplicateScope& scope() const { return scope_; }
  const std::optional<ReviewProgress>& walkProgress() const { return walkProgress_; }
  const std::optional<ReviewProgress>& compareProgress() const { return compareProgress_; }
  const std::map<std::string, Refusal>& protection() const { return protection_; }
  VaultReviewSession& session() { return session_; }
  const VaultReviewSession& session() const { return session_; }

  void setPhase(ReviewPhase phase);
  // A new report, its keepers settled with what the vault refuses and what
  // programs start: ticks of paths it does not list are dropped.
  void setReport(std::optional<DuplicateReport> report);
  void setScope(DuplicateScope scope);
  void setWalkProgress(std::optional<ReviewProgress> progress);
  void setCompareProgress(std::optional<ReviewProgress> progress);
  // The vault's refusals: those paths are shielded and leave the ticks; the
  // keepers are chosen again.
  void setProtection(std::map<std::string, Refusal> protection);
  // The copies programs start: each group keeps one of them.
  void setPrograms(std::map<std::string, ProgramUse> programs);
  const std::map<std::string, ProgramUse>& programs() const { return programs_; }
  // The copies the Sweep takes as installers already used, each with the
  // app it installed: none of them is kept while another copy can be.
  void setUsedInstallers(std::map<std::string, std::string> installers);
  const std::map<std::string, std::string>& usedInstallers() const { return usedInstallers_; }

  // Reviews a picked folder, walked afresh, on a worker. A newer review or
  // stop() drops the older.
  void reviewFolder(DuplicateScope scope, DuplicateOptions options = {});
  void stop();

  // Ticking rules of the sheet. A keep always stays: it is never ticked.
  bool canSelect(const DuplicateFile& file, const DuplicateGroup& group) const;
  std::vector<std::string> selectablePaths(const DuplicateGroup& group) const;
  TickState tickState(const std::vector<std::string>& paths) const;
  void setSelection(bool select, const std::vector<DuplicateGroup>& groups);
  uint64_t selectedBytes() const;

  // Every copy of every group of the current report with the identity it
  // must still have when it moves.
  std::map<std::string, VaultReviewSession::Expected> expectedIdentities() const;

  // The sheet's requests.
  void chooseFolder() { emit chooseFolderRequested(); }
  // Only while browsing with at least one tick: the ticked paths that the
  // current report lists, each with its expected identity.
  void prepareMove();

 signals:
  void phaseChanged();
  void reportChanged();
  void scopeChanged();
  void walkProgressChanged();
  void compareProgressChanged();
  void protectionChanged();
  void chooseFolderRequested();
  void moveRequested(std::map<std::string, bm::VaultReviewSession::Expected> ticked);

 private:
  struct Outcome {
    std::optional<DuplicateReport> report;
    std::map<std::string, Refusal> protection;
  };
  // The report as it is with the current refusals, programs and used
  // installers.
  std::optional<DuplicateReport> settled(std::optional<DuplicateReport> report) const;
  // Ticks only of copies that may go.
  void dropUnmovableTicks();
  // Settles the report again after what it is settled with changed.
  void resettle();
  void run(DuplicateScope scope, std::function<DuplicateReport(const std::stop_token&, const ReviewProgressHandler&)>);

  ReviewPhase phase_;
  std::optional<DuplicateReport> report_;
  DuplicateScope scope_;
  std::optional<ReviewProgress> walkProgress_;
  std::optional<ReviewProgress> compareProgress_;
  std::map<std::string, Refusal> protection_;
  std::map<std::string, ProgramUse> programs_;
  std::map<std::string, std::string> usedInstallers_;
  VaultReviewSession session_;
  ReviewProtectionCheck protectionCheck_;
  BMJob jobs_;
};

}  // namespace bm
