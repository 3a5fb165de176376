#pragma once

#include <QObject>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/CleanMode.h"
#include "jobs/qt/BMJob.h"
#include "reviews/LargeOldModel.h"
#include "reviews/qt/ReviewPhase.h"
#include "reviews/qt/ReviewProtection.h"
#include "reviews/qt/VaultReviewSession.h"
#include "scan/ReviewHomeWalk.h"
#include "vault/Refusal.h"

namespace bm {

// What the large-and-old review sheet shows and drives: the phase and report
// of the search, the vault's refusals, and the move run with its ticks.
class LargeOldReviewModel : public QObject {
  Q_OBJECT

 public:
  // `protection` tells what the vault would refuse to move (the sheet
  // shields exactly that).
  // The catalogue's locations left out are those of the home of `paths`.
  // Searches run on `workers`.
  LargeOldReviewModel(std::shared_ptr<const PathPolicy> paths, ReviewProtectionCheck protection, WorkerPool& workers,
                      QObject* parent = nullptr);

  // The home folder of the rules it searches by.
  const std::string& home() const;
  const ReviewPhase& phase() const { return phase_; }
  const std::optional<LargeOldReport>& report() const { return report_; }
  const std::map<std::string, Refusal>& protection() const { return protection_; }
  VaultReviewSession& session() { return session_; }
  const VaultReviewSession& session() const { return session_; }

  void setPhase(ReviewPhase phase);
  // A new report: ticks of paths it does not list are dropped.
  void setReport(std::optional<LargeOldReport> report);
  // The vault's refusals: those paths are shielded and leave the ticks.
  void setProtection(std::map<std::string, Refusal> protection);

  // Searches the cached home walk on a worker; a newer search or stop()
  // drops the older.
  void review(ReviewHomeWalk walk, DistributionMode distribution, LargeOldOptions options = {});
  void stop();

  std::vector<std::string> selectablePaths(const std::vector<LargeOldItem>& items) const;
  TickState tickState(const std::vector<std::string>& paths) const;
  // While browsing: ticks (or unticks) every path; a shielded path is never
  // ticked.
  void setTicked(bool ticked, const std::vector<std::string>& paths);
  uint64_t selectedBytes() const;
  // Every item of the current report with its device and inode.
  std::map<std::string, VaultReviewSession::Expected> expectedIdentities() const;

  // Only while browsing with at least one tick.
  void prepareMove();

 signals:
  void phaseChanged();
  void reportChanged();
  void protectionChanged();
  void moveRequested(std::map<std::string, bm::VaultReviewSession::Expected> ticked);

 private:
  ReviewPhase phase_;
  std::optional<LargeOldReport> report_;
  std::map<std::string, Refusal> protection_;
  VaultReviewSession session_;
  std::shared_ptr<const PathPolicy> paths_;
  ReviewProtectionCheck protectionCheck_;
  BMJob jobs_;
};

}  // namespace bm
